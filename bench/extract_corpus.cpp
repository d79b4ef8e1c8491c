// Generates the extraction benchmark's corpus: about 20,000 files of mixed sizes in a
// tree of directories, a quarter of them incompressible, written both as plain files
// (for zip) and as one SGA archive whose entries are zlib-compressed at the given
// level (stored when that saves nothing, as zip does).
//
//   extract_corpus CORPUS_DIR ARCHIVE [FILES [TOTAL_MIB [LEVEL]]]
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

namespace fs = std::filesystem;

// A xorshift generator: the same seed gives the same corpus as long as the draws keep their order
// (sizes, then words, then contents). The state must not be 0, since every step would then give 0
// again.
struct Rng {
    std::uint64_t s;
    std::uint64_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    // Keeps the top 53 bits and divides by 2^53, so the result is at least 0 and below 1, and
    // exact in a double.
    double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
};

// Little-endian, low 16 bits only: 421 (0x01A5) becomes A5 01.
void put16(std::string& out, int v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& out, std::int64_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// Writes exactly n bytes: longer text is cut, shorter text is filled up with zeros, so the fields
// after it keep their offsets.
void putField(std::string& out, const std::string& s, std::size_t n) {
    std::string f = s.substr(0, n);
    f.resize(n, '\0');
    out += f;
}

// Text-like content (words, numbers, markup) that deflates about 3:1, or random bytes.
std::string content(Rng& rng, std::size_t n, const std::vector<std::string>& words, bool random) {
    std::string s;
    // The loops below may overshoot n by part of a piece; the spare 64 bytes hold that without a
    // reallocation, and resize cuts it off.
    s.reserve(n + 64);
    if (random) {
        while (s.size() < n) {
            std::uint64_t v = rng.next();
            s.append(reinterpret_cast<const char*>(&v), 8);
        }
    } else {
        while (s.size() < n) {
            const std::uint64_t v = rng.next();
            // The low four bits pick the kind of piece, so 13 draws of 16 add a word; the word's
            // index comes from bits 8 and up.
            switch (v % 16) {
                case 0: s += "\r\n"; break;
                case 1: s += std::to_string(v >> 40); s.push_back(' '); break;
                case 2: s += "= { "; break;
                default: s += words[(v >> 8) % words.size()]; s.push_back(' ');
            }
        }
    }
    s.resize(n);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR ARCHIVE [FILES [TOTAL_MIB [LEVEL]]]\n", argv[0]);
        return 2;
    }
    const fs::path corpus = argv[1];
    const std::string archive = argv[2];
    const int numFiles = argc > 3 ? std::atoi(argv[3]) : 20000;
    const double totalBytes = (argc > 4 ? std::atof(argv[4]) : 1024.0) * 1024 * 1024;
    const int level = argc > 5 ? std::atoi(argv[5]) : 6;

    // Directory 0 is the root; 20 top-level directories with 20 subdirectories each,
    // listed breadth first so that each directory's subdirectories are contiguous.
    const int top = 20, sub = 20;
    std::vector<std::string> dirPaths{""};
    // Parallel to dirPaths: the half-open index range of each directory's subdirectories, {1, 21}
    // for the root.
    std::vector<std::pair<int, int>> subRange{{1, 1 + top}};
    for (int t = 0; t < top; ++t) {
        char name[16];
        std::snprintf(name, sizeof name, "pack%02d", t);
        dirPaths.push_back(name);
    }
    for (int t = 0; t < top; ++t) {
        // pack00 gets the range {21, 41} and pack19 {401, 421}, which makes 421 directories in
        // all. The 400 lowest ones then get the empty range {421, 421}.
        const int first = static_cast<int>(dirPaths.size());
        subRange.push_back({first, first + sub});
        for (int s = 0; s < sub; ++s) {
            char name[16];
            std::snprintf(name, sizeof name, "\\set%02d", s);
            dirPaths.push_back(dirPaths[1 + t] + name);
        }
    }
    const int numDirs = static_cast<int>(dirPaths.size());
    while (static_cast<int>(subRange.size()) < numDirs) subRange.push_back({numDirs, numDirs});

    // File sizes: one file in 1250 large (a 256th, 128th, 64th or 32nd of the total,
    // like big textures or sounds: 4 to 32 MiB of 1 GiB), the others log-uniform between
    // 256 bytes and 4 MiB, scaled so that all add up to the total.
    Rng rng{0x9E3779B97F4A7C15ull};
    // Stays 0 for the large files, which is how the scaling loop knows to leave their sizes alone.
    std::vector<double> raw(numFiles);
    std::vector<std::size_t> sizes(numFiles);
    double sum = 0, large = 0;
    for (int i = 0; i < numFiles; ++i) {
        if (i % 1250 == 625) {
            // With 20,000 files there are 16 large ones, four of each size; for 1 GiB that is 4 *
            // (4 + 8 + 16 + 32) = 240 MiB.
            sizes[i] = static_cast<std::size_t>(totalBytes / 256) << ((i / 1250) % 4);
            large += static_cast<double>(sizes[i]);
        } else {
            // 16384 is 2^14, so the exponent spreads sizes evenly over the 14 doublings from 256
            // bytes to 4 MiB.
            sum += (raw[i] = 256.0 * std::pow(16384.0, rng.unit()));
        }
    }
    // With very many files the large ones alone can exceed the total; the scale is then 0 and the
    // other files shrink to one byte each.
    const double scale = std::max(0.0, totalBytes - large) / sum;
    for (int i = 0; i < numFiles; ++i)
        if (raw[i] > 0) sizes[i] = std::max<std::size_t>(1, static_cast<std::size_t>(raw[i] * scale));

    std::vector<std::string> words;
    for (int i = 0; i < 3000; ++i) {
        std::string w;
        const int len = 2 + static_cast<int>(rng.next() % 9);
        for (int c = 0; c < len; ++c) w.push_back(static_cast<char>('a' + rng.next() % 26));
        words.push_back(w);
    }

    // Files are spread evenly over the directories, in directory order.
    std::vector<int> firstFile(numDirs + 1);
    // The extra last element equals numFiles and closes the last directory's range. With 20,000
    // files the list starts 0, 47, 95. The product is taken in 64 bits because it can outgrow an
    // int.
    for (int d = 0; d <= numDirs; ++d) firstFile[d] = static_cast<int>(static_cast<long long>(numFiles) * d / numDirs);

    std::string names(1, '\0');
    for (int d = 1; d < numDirs; ++d) names += dirPaths[d] + '\0';
    std::vector<std::string> fileNames(numFiles);
    for (int i = 0; i < numFiles; ++i) {
        fileNames[i] = "entry" + std::to_string(i) + (i % 5 == 0 ? ".bin" : ".lua");
        names += fileNames[i] + '\0';
    }
    // Must equal the bytes later put into head before the names: a 180-byte header, four 6-byte
    // offset and count pairs, 138 bytes for two 64-byte names and five 16-bit values, then 12 per
    // directory and 17 per file.
    const std::size_t tables = 180 + 24 + 138 + 12 * static_cast<std::size_t>(numDirs) + 17 * static_cast<std::size_t>(numFiles);
    const std::size_t dataOffset = tables + names.size();

    std::FILE* out = std::fopen(archive.c_str(), "wb");
    if (!out) { std::perror(archive.c_str()); return 1; }
    // The data goes first, behind a gap for the head, because stored sizes and offsets are known
    // only after compression.
    std::fseek(out, static_cast<long>(dataOffset), SEEK_SET);

    // Deletes whatever CORPUS_DIR held. The archive is opened before this, so a bad ARCHIVE path
    // ends the run with the old corpus intact.
    fs::remove_all(corpus);
    fs::create_directories(corpus);
    // Parents come before children in dirPaths, so creating one level at a time is enough. Index 0
    // is the corpus directory itself.
    for (int d = 1; d < numDirs; ++d) {
        std::string p = dirPaths[d];
        for (char& c : p) if (c == '\\') c = '/';
        fs::create_directory(corpus / p);
    }

    struct Entry { std::int64_t offset, stored, size; };
    std::vector<Entry> entries(numFiles);
    std::int64_t at = 0, totalIn = 0, totalStored = 0, compressedCount = 0;
    std::vector<unsigned char> z;
    for (int d = 0; d < numDirs; ++d) {
        std::string dir = dirPaths[d];
        for (char& c : dir) if (c == '\\') c = '/';
        // The ranges join without gaps, so i runs through all files in order and the data lies in
        // the same order as the entries.
        for (int i = firstFile[d]; i < firstFile[d + 1]; ++i) {
            // A quarter of the files (and of the bytes) are incompressible, like
            // already compressed sounds and textures.
            const bool incompressible = i % 1250 == 625 ? i / 1250 % 16 >= 12 : i % 4 == 3;
            // Large files go by their own running number: 12 to 15 of every 16 are random, one of
            // each of the four sizes, which makes a quarter of the large bytes too.
            const std::string data = content(rng, sizes[i], words, incompressible);
            std::ofstream(corpus / dir / fileNames[i], std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
            // n goes in as the buffer's capacity and comes back as the compressed length.
            uLongf n = compressBound(data.size());
            z.resize(n);
            compress2(z.data(), &n, reinterpret_cast<const Bytef*>(data.data()), data.size(), level);
            // A tie must count as stored, because equal sizes are what marks an entry as
            // uncompressed.
            const bool compress = n < data.size();
            const void* bytes = compress ? static_cast<const void*>(z.data()) : data.data();
            const std::size_t stored = compress ? n : data.size();
            std::fwrite(bytes, 1, stored, out);
            // Offsets count from the start of the data, not of the archive.
            entries[i] = {at, static_cast<std::int64_t>(stored), static_cast<std::int64_t>(data.size())};
            at += static_cast<std::int64_t>(stored);
            totalIn += static_cast<std::int64_t>(data.size());
            totalStored += static_cast<std::int64_t>(stored);
            compressedCount += compress;
        }
    }

    std::string head;
    putField(head, "_ARCHIVE", 8);
    put32(head, 2);
    head.append(16, '\0');
    putField(head, "Extraction benchmark", 128);
    head.append(16, '\0');
    // The length of everything between the 180-byte header and the data, followed by the data's
    // absolute offset.
    put32(head, static_cast<std::int64_t>(dataOffset - 180));
    put32(head, static_cast<std::int64_t>(dataOffset));
    put32(head, 0); put16(head, 1);
    put32(head, 0); put16(head, numDirs);
    put32(head, 0); put16(head, numFiles);
    put32(head, 0); put16(head, 0);
    putField(head, "Data", 64);
    putField(head, "data", 64);
    for (int k = 0; k < 5; ++k) put16(head, 0);
    // Records must follow the order of dirPaths, since the ranges refer to directories and files
    // by index. Range ends are exclusive: by default the root has subdirectories 1 to 21 and files
    // 0 to 47.
    for (int d = 0; d < numDirs; ++d) {
        put32(head, 0);
        put16(head, subRange[d].first);
        put16(head, subRange[d].second);
        put16(head, firstFile[d]);
        put16(head, firstFile[d + 1]);
    }
    for (const Entry& e : entries) {
        put32(head, 0);
        head.push_back(e.stored != e.size ? 0x10 : 0);
        put32(head, e.offset);
        put32(head, e.stored);
        put32(head, e.size);
    }
    head += names;
    // Fills the gap left at the start; head must be exactly dataOffset bytes long to meet the
    // first entry.
    std::fseek(out, 0, SEEK_SET);
    std::fwrite(head.data(), 1, head.size(), out);
    // Closing flushes buffered data, so a full disk may show up only here.
    if (std::fclose(out) != 0) { std::perror(archive.c_str()); return 1; }
    std::printf("corpus: %d files, %d directories, %.1f MiB; archive: %.1f MiB stored, %lld entries compressed at level %d, largest file %.1f MiB\n",
                numFiles, numDirs, totalIn / 1048576.0, totalStored / 1048576.0, static_cast<long long>(compressedCount), level,
                *std::max_element(sizes.begin(), sizes.end()) / 1048576.0);
    return 0;
}
