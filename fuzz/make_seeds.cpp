// Writes the seed corpora of the fuzz targets with the test writers:
//   fuzz_seeds DIR   DIR/sga_reader_fuzz/, DIR/extract_fuzz/ (SGA archives) and, when
//                    the HW1 writer is built in, DIR/hw1_reader_fuzz/ and DIR/extract_fuzz/
//                    (HW1 archives) and
//                    DIR/lzss_fuzz/ (streams of the test encoder after a 3-byte size).
// Each seed is a small archive of one shape the readers and extractors know: nested
// directories, a second TOC, "." directories, compressed and damaged entries, names
// that try to leave the output root.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "sga_writer.h"
#if __has_include("hw1_writer.h")
#include "hw1_writer.h"
#define TARROCK_SEEDS_HW1 1
#endif
#if __has_include("lzss_encoder.h")
#include "lzss_encoder.h"
#define TARROCK_SEEDS_LZSS 1
#endif

namespace {

using Seed = std::pair<std::string, std::string>;  // file name, bytes

// text("art ", 2) gives "art 0" and "art 1", each ended by CR LF: repetitive enough to compress,
// yet no two lines alike.
std::string text(const std::string& line, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += line + std::to_string(i) + "\r\n";
    return out;
}

std::vector<Seed> sgaSeeds() {
    std::vector<Seed> seeds;
    auto add = [&](const std::string& name, const std::function<void(SgaWriter&)>& shape) {
        SgaWriter w;
        shape(w);
        seeds.emplace_back(name + ".sga", w.build());
    };
    add("empty", [](SgaWriter&) {});
    add("root_files", [](SgaWriter& w) {
        // A row is a name, a half-open range of directory rows and a half-open range of files:
        // here no subdirectories (1 to 1) and files 0 and 1.
        w.Directories = {{"", 1, 1, 0, 2}};
        w.addStored("readme.txt", "hello\r\n");
        w.addCompressed("big.txt", text("line ", 50));
    });
    add("nested", [](SgaWriter& w) {
        w.Directories = {{"", 1, 2, 0, 1}, {"art", 2, 3, 1, 2}, {"art\\fx", 3, 3, 2, 4}};
        w.Tocs[0].EndDir = 3;
        w.Tocs[0].EndFile = 4;
        w.addStored("a.txt", "root file");
        w.addCompressed("b.txt", text("art ", 20));
        w.addStored("spark.txt", "spark");
        w.addCompressed("smoke.txt", text("smoke ", 30), 1);
    });
    add("dawn_of_war", [](SgaWriter& w) {
        w.EntrySize = 20;
        w.Directories = {{"", 1, 2, 0, 1}, {"art", 2, 2, 1, 3}};
        w.addStored("a.txt", "root file");
        w.addCompressed("b.txt", text("art ", 20));
        w.addCompressed("c.txt", text("more art ", 20)).Flags = 0x20;
    });
    add("alias_attrib", [](SgaWriter& w) {
        w.Tocs[0].Alias = "Attrib";
        w.Directories = {{"", 1, 2, 0, 1}, {"units", 2, 2, 1, 2}};
        w.addStored("x.lua", "x = 1");
        w.addCompressed("y.lua", text("y = ", 10));
    });
    add("two_tocs", [](SgaWriter& w) {
        w.Tocs.push_back({"Locale", "locale", 2, 4, 1, 2, 0});
        // Rows 2 and 3 belong to the second TOC. Ranges count over the whole table, not per TOC,
        // so its nameless root names row 3 as its child.
        w.Directories = {{"", 1, 2, 0, 1}, {"art", 2, 2, 1, 1}, {"", 3, 4, 1, 2}, {"english", 4, 4, 2, 3}};
        w.addStored("a", "a");
        w.addStored("b", "b");
        w.addCompressed("c", text("c", 5));
    });
    add("dot_directory", [](SgaWriter& w) {
        w.Directories = {{"", 1, 3, 0, 0}, {".", 3, 3, 0, 1}, {"art", 3, 4, 1, 1}, {"art\\.", 4, 4, 1, 2}};
        w.addStored("dot.txt", "dot");
        w.addStored("artdot.txt", "artdot");
    });
    add("damaged_stream", [](SgaWriter& w) {
        w.Directories = {{"", 1, 1, 0, 2}};
        SgaWriter::File& f = w.addCompressed("broken.bin", text("broken ", 40));
        // Damages one byte in the middle of the stored stream; XOR with a nonzero value is sure to
        // change it. The next entry stays intact, so the seed holds both cases.
        f.Stored[f.Stored.size() / 2] ^= 0x55;
        w.addCompressed("good.bin", text("good ", 40));
    });
    add("sizes_lie", [](SgaWriter& w) {
        w.Directories = {{"", 1, 1, 0, 3}};
        // The content is 490 bytes long (ten lines of 4, ninety of 5) but claims 7; long.bin has
        // 40 and claims 1 MiB, and far.bin is given an offset of 16 MiB.
        w.addCompressed("short.bin", text("s", 100)).UncompressedSize = 7;
        w.addCompressed("long.bin", text("l", 10)).UncompressedSize = 1 << 20;
        w.addStored("far.bin", "far").EntryOffset = 1 << 24;
    });
    add("escapes", [](SgaWriter& w) {
        // Climbing names are tried at each level a path is put together from: the TOC alias, the
        // directory names and the file names, with an absolute path and a drive prefix as well.
        w.Tocs[0].Alias = "..\\..\\up";
        w.Directories = {{"", 1, 3, 0, 2}, {"..", 3, 3, 2, 3}, {"a\\..\\..", 3, 3, 3, 4}};
        w.addStored("..\\root_escape", "r");
        w.addStored("/abs", "a");
        w.addStored("dotdot", "d");
        w.addStored("c:drive", "c");
    });
    add("ranges_overlap", [](SgaWriter& w) {
        // File 2 falls in the ranges of all three rows, and b's directory range starts at 5,
        // beyond its own end and beyond the table.
        w.Directories = {{"", 1, 3, 0, 3}, {"a", 3, 3, 1, 3}, {"b", 5, 3, 2, 4}};
        for (int i = 0; i < 4; ++i) w.addStored("f" + std::to_string(i), std::string(i + 1, 'x'));
    });
    add("many_directories", [](SgaWriter& w) {
        w.Directories = {{"", 1, 33, 0, 0}};
        for (int i = 1; i <= 32; ++i) {
            const std::string parent = "d" + std::to_string(i % 4);
            // The first four rows are d0 to d3; the rest lie below them by name, as d1\e5 for i =
            // 5, though the root's range lists all 32 as direct children.
            const std::string name = i <= 4 ? "d" + std::to_string(i - 1) : parent + "\\e" + std::to_string(i);
            const std::int16_t file = static_cast<std::int16_t>(i - 1);
            w.Directories.push_back({name, 33, 33, file, static_cast<std::int16_t>(file + 1)});
            w.addStored("f" + std::to_string(i), std::to_string(i));
        }
    });
    add("deep_nesting", [](SgaWriter& w) {
        // Each level's path held in full, as the layout keeps it.
        std::string path;
        w.Directories = {{"", 1, 2, 0, 0}};
        for (int d = 1; d <= 200; ++d) {
            path += d == 1 ? "n" : "\\n";
            // Row d names row d + 1 as its only child (d + 1 to d + 2); the last, 200, gets the
            // empty range 201 to 201 and the only file.
            const auto next = static_cast<std::int16_t>(d == 200 ? d + 1 : d + 2);
            w.Directories.push_back({path, static_cast<std::int16_t>(d + 1), next, 0, static_cast<std::int16_t>(d == 200)});
        }
        w.addStored("bottom.txt", "bottom");
    });
    add("control_names", [](SgaWriter& w) {
        // Terminal control bytes in each kind of name: a title sequence in the alias, a colour in
        // the directory, and bell, line break and one-byte C1 codes in the files.
        w.Tocs[0].Alias = "Al\x1b]0;t\x07ias";
        w.Directories = {{"", 1, 2, 0, 1}, {"\x1b[31mred", 2, 2, 1, 3}};
        w.addStored("bell\x07\ttab", "a");
        w.addStored("line\nbreak\x7f", "b");
        w.addStored("c1\x9d\x9b", "c");
    });
    {
        // Entries over one stream with an entry header, each claiming another real size
        // (verify reads the range once and judges each as reading it alone would).
        const std::string data = text("shared ", 40);
        const std::string stream = zlibCompress(data);
        SgaWriter w;
        const std::int32_t n = static_cast<std::int32_t>(data.size());
        // With data at 430 bytes these claim 430, 429, 431, 215, 1, 0, -1 and the largest signed
        // 32-bit value; just the first is true.
        const std::int32_t sizes[] = {n, n - 1, n + 1, n / 2, 1, 0, -1, 0x7FFFFFFF};
        w.Directories = {{"", 1, 1, 0, static_cast<std::int16_t>(std::size(sizes))}};
        for (std::int32_t size : sizes) w.addSharing("same.bin", stream, size, 264);
        std::string bytes = w.build();
        // Works on the finished bytes: the 264 before the last copy of the stream give way to an
        // entry header made for data. Were the stream not found, rfind's npos less 264 would lie
        // past the end and replace would throw.
        bytes.replace(bytes.rfind(stream) - 264, 264, sgaEntryHeader("same.bin", data));
        seeds.emplace_back("shared_range_sizes.sga", bytes);
    }
    add("claims_more", [](SgaWriter& w) {
        w.Directories = {{"", 1, 1, 0, 3}};
        w.addCompressed("zeros.bin", std::string(100000, '\0'));
        w.addCompressed("claims.bin", "x").UncompressedSize = 0x7FFFFFFF;
        // Two entries over the same bytes.
        w.addStored("same.bin", "shared bytes").EntryOffset = 264;
    });
    return seeds;
}

#ifdef TARROCK_SEEDS_HW1
std::vector<Seed> hw1Seeds() {
    std::vector<Seed> seeds;
    auto add = [&](const std::string& name, const std::function<void(Hw1Writer&)>& shape) {
        Hw1Writer w;
        shape(w);
        seeds.emplace_back(name + ".big", w.build());
    };
    add("one", [](Hw1Writer& w) { w.add("readme.txt"); });
    add("tree", [](Hw1Writer& w) {
        w.add("x");
        w.add("d\\y");
        w.add("d\\e\\z").Crc = 125;
        w.add("d\\");
        w.add("b");
        w.add("a").Crc = -5;
    });
    add("repeats", [](Hw1Writer& w) {
        // d\e is a file twice over and, through d\e\f, a folder as well.
        w.add("d\\e");
        w.add("d\\e\\f");
        w.add("d\\e");
        // The explicit length of 10 keeps the NUL; without it the string would stop after three
        // characters.
        w.add(std::string("nul\0inside", 10));
    });
    add("odd_positions", [](Hw1Writer& w) {
        w.add("first").Offset = 0;
        w.add("empty").NameSize = 0;
        w.add("negative").NameSize = -3;
        w.SortFlag = 1;
    });
    add("entries", [](Hw1Writer& w) {
        w.addStored("readme.txt", "read me", 1000000000);
        w.addCompressed("d\\e\\sky.bin", std::string(600, 's') + "end", 1100000000);
        w.addStored("d\\empty", "");
        w.addCompressed("d\\short.bin", "abcdef").UncomprSize = 9;
        w.addStored("..\\up.txt", "escape");
        w.addStored("d", "file and folder");
    });
    return seeds;
}
#endif

#ifdef TARROCK_SEEDS_LZSS
std::vector<Seed> lzssSeeds() {
    std::vector<Seed> seeds;
    auto add = [&](const std::string& name, const std::string& data) {
        const std::size_t n = data.size();
        // Low byte first: 300 bytes of data give 2C 01 00. Three bytes can hold sizes below 16
        // MiB.
        std::string seed = {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
                            static_cast<char>((n >> 16) & 0xFF)};
        seeds.emplace_back(name + ".lzss", seed + lzssCompress(data));
    };
    add("empty", "");
    add("text", text("line ", 40));
    add("zeros", std::string(300, '\0'));
    // Longer than the 4096-byte window of the model in lzss_fuzz.cpp, so its write position wraps
    // round.
    add("run", std::string(5000, 'r'));
    std::string wraps;
    // The low byte of i * 7 alone would repeat every 256 bytes; the slow term i >> 5 alters the
    // pattern, so byte 0 is 0 but byte 256 is 8.
    for (int i = 0; i < 5000; ++i) wraps.push_back(static_cast<char>((i * 7) ^ (i >> 5)));
    add("wraps", wraps);
    return seeds;
}
#endif

// An existing directory is accepted, so extract_fuzz can take SGA and HW1 seeds in two calls; the
// endings .sga and .big keep their names apart.
void writeSeeds(const std::filesystem::path& dir, const std::vector<Seed>& seeds) {
    std::filesystem::create_directories(dir);
    for (const auto& [name, bytes] : seeds) {
        std::FILE* f = std::fopen((dir / name).c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
            throw std::runtime_error("cannot write " + (dir / name).string());
    }
}

}  // namespace

// Returns 2 for a wrong call, 1 when building or writing seeds throws, 0 otherwise; seeds written
// before a failure stay.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: fuzz_seeds DIR\n";
        return 2;
    }
    try {
        const std::filesystem::path dir = argv[1];
        const std::vector<Seed> sga = sgaSeeds();
        writeSeeds(dir / "sga_reader_fuzz", sga);
        writeSeeds(dir / "extract_fuzz", sga);
#ifdef TARROCK_SEEDS_HW1
        writeSeeds(dir / "hw1_reader_fuzz", hw1Seeds());
        writeSeeds(dir / "extract_fuzz", hw1Seeds());
#endif
#ifdef TARROCK_SEEDS_LZSS
        writeSeeds(dir / "lzss_fuzz", lzssSeeds());
#endif
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
