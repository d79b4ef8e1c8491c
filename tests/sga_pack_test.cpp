#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <thread>

#include "cls_zlib.h"
#include "deflate_codec.h"
#include "fs.h"
#include "recording_events.h"
#include "sga_pack.h"
#include "sga_reader.h"
#include "sga_verify.h"
#include "sga_writer.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A tree of files that deflate well, not at all, or are too small to try, in several
// directories, some large enough that the threads finish out of order.
void makeMixedTree(const std::string& root) {
    std::mt19937 rng(11);
    for (int d = 0; d < 6; ++d) {
        const std::string dir = root + "/dir" + std::to_string(d) + (d % 2 ? "/inner" : "");
        fs::create_directories(dir);
        for (int f = 0; f < 25; ++f) {
            const std::size_t size = f % 9 == 0 ? 0 : f % 7 == 0 ? 1 : (rng() % 4 == 0 ? 200000 : rng() % 5000);
            std::string data(size, '\0');
            const bool noise = f % 4 == 1;
            for (std::size_t i = 0; i < size; ++i)
                data[i] = noise ? static_cast<char>(rng()) : "stock unit fleet "[(i + f) % 17];
            writeFileBytes(dir + "/file" + std::to_string(f) + (noise ? ".bin" : ".lua"), data);
        }
    }
}

SgaVerifyResult verify(const std::string& path, int threads) {
    RecordingEvents events;
    SgaCatalogue catalogue;
    EXPECT_TRUE(ReadSgaArchive(events, catalogue, events.Tree, path));
    return VerifySgaArchive(path, catalogue, threads);
}

}  // namespace

// The archive's bytes and the progress reports are the same whatever the thread
// count; verify finds the same problems on any count too.
TEST(SgaPack, TheThreadCountChangesNoByte) {
    TempDir dir;
    makeMixedTree(dir.file("src"));
    std::string first;
    std::vector<std::int64_t> firstProgress;
    for (int threads : {1, 8, 3}) {
        SgaPackOptions options;
        options.Level = 6;
        options.Threads = threads;
        std::vector<std::int64_t> progress;
        options.Progress = [&](const SgaPackProgress& p) { progress.push_back(p.EntriesDone * 1000000 + p.BytesDone); };
        // The archive's name goes into its header: the same name in another directory.
        fs::create_directory(dir.file("j" + std::to_string(threads)));
        const std::string archive = dir.file("j" + std::to_string(threads) + "/mod.sga");
        const SgaPackResult r = PackSgaArchive(dir.file("src"), archive, options);
        EXPECT_EQ(r.Files, 150);
        const std::string bytes = readFileBytes(archive);
        if (first.empty()) {
            first = bytes;
            firstProgress = progress;
        }
        EXPECT_TRUE(bytes == first) << threads << " threads";
        EXPECT_EQ(progress, firstProgress) << threads << " threads";
    }

    const SgaVerifyResult sound = verify(dir.file("j8/mod.sga"), 8);
    EXPECT_EQ(sound.Problems, std::vector<std::string>{});
    EXPECT_EQ(sound.EntriesChecked, 150);

    // Damage in three entries (stored and deflated ones) and in the tables.
    std::string bytes = first;
    for (std::size_t at : {bytes.size() / 5, bytes.size() / 2, bytes.size() - 300}) bytes[at] ^= 0x5A;
    writeFileBytes(dir.file("bad.sga"), bytes);
    const SgaVerifyResult one = verify(dir.file("bad.sga"), 1);
    EXPECT_GE(one.Problems.size(), 2u);
    for (int threads : {2, 8}) EXPECT_EQ(verify(dir.file("bad.sga"), threads).Problems, one.Problems) << threads;
}

namespace {

const std::string kDigestLines[] = {"the archive digest of the file header does not match the archive",
                                    "the header digest of the file header does not match the tables"};

}  // namespace

// Thousands of entries naming the same compressed bytes: the bytes are inflated once
// for all of them, each entry is checked against its header, and every one but the
// first is named as overlapping it.
TEST(SgaVerify, EntriesSharingOneStreamAreInflatedOnce) {
    TempDir dir;
    const std::string data(300000, 'q');
    const std::string stream = zlibCompress(data, 6);
    constexpr int n = 3000;
    SgaWriter w;
    w.Directories = {{"", 1, 1, 0, n}};
    for (int j = 0; j < n; ++j) w.addSharing("same.bin", stream, static_cast<std::int32_t>(data.size()), 264);
    std::string bytes = w.build();
    bytes.replace(bytes.rfind(stream) - 264, 264, sgaEntryHeader("same.bin", data));
    writeFileBytes(dir.file("shared.sga"), bytes);

    const SgaVerifyResult r = verify(dir.file("shared.sga"), 4);
    EXPECT_TRUE(r.EntryHeaders);
    EXPECT_EQ(r.RangesRead, 1);
    EXPECT_EQ(r.EntriesChecked, n);
    std::vector<std::string> want(std::begin(kDigestLines), std::end(kDigestLines));
    for (int j = 1; j < n; ++j)
        want.push_back("entry " + std::to_string(j) + " same.bin: its bytes overlap those of entry 0 same.bin");
    EXPECT_EQ(r.Problems, want);
}

namespace {

// An archive whose entries all name one compressed range at one position: stored,
// as the bytes, the real size each claims.
std::string sharedRangeArchive(const std::string& stored, const std::string& data,
                               const std::vector<std::int32_t>& realSizes) {
    SgaWriter w;
    w.Directories = {{"", 1, 1, 0, static_cast<std::int16_t>(realSizes.size())}};
    for (std::int32_t size : realSizes) w.addSharing("same.bin", stored, size, 264);
    std::string bytes = w.build();
    bytes.replace(bytes.rfind(stored) - 264, 264, sgaEntryHeader("same.bin", data));
    return bytes;
}

// The problems verify names for entry j, without its number and the overlap lines.
std::vector<std::string> problemsOf(const SgaVerifyResult& r, int j) {
    const std::string prefix = "entry " + std::to_string(j) + " same.bin: ";
    std::vector<std::string> out;
    for (const std::string& p : r.Problems)
        if (p.rfind(prefix, 0) == 0 && p.find("overlap") == std::string::npos) out.push_back(p.substr(prefix.size()));
    return out;
}

}  // namespace

// Entries over one range that claim different real sizes are still read once (twice
// at most, when the stream is damaged), and each gets what reading it alone gives:
// whole, a work buffer too small, damage, a size beyond the range.
TEST(SgaVerify, EntriesOfOneRangeClaimingOtherSizesAreReadOnceAndJudgedAlone) {
    std::string data;
    std::mt19937 rng(5);
    for (int i = 0; i < 200000; ++i) data.push_back("fleet unit "[rng() % 11]);
    const std::string stream = zlibCompress(data, 6);
    std::string damaged = stream;
    damaged[damaged.size() / 2] ^= 0x55;
    const std::string cut = stream.substr(0, stream.size() / 2);
    // The bytes damaged and cut streams give before they fail, with zlib's own inflate.
    auto producedBeforeFailing = [&](const std::string& bytes) {
        std::vector<unsigned char> out(data.size() * 2);
        std::size_t produced = out.size();
        platform::makeDeflateCodec(platform::DeflateBackend::Zlib)
            ->uncompress(out.data(), &produced, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        return static_cast<std::int64_t>(produced);
    };
    // A real size whose work buffer is exactly n bytes, if there is one.
    auto sizeWithCapacity = [](std::int64_t n) -> std::vector<std::int32_t> {
        for (std::int64_t s = (n - 12) * 100 / 101 - 2; s <= (n - 12) * 100 / 101 + 2; ++s)
            if (s >= 0 && clsZlib::workCapacity(s) == n) return {static_cast<std::int32_t>(s)};
        return {};
    };
    const std::int32_t length = static_cast<std::int32_t>(data.size());
    struct Case {
        const char* name;
        const std::string& stored;
    } cases[] = {{"a sound stream", stream}, {"a damaged stream", damaged}, {"a cut stream", cut}};
    for (const Case& c : cases) {
        std::vector<std::int32_t> sizes = {length,          length - 1, length + 1, length * 99 / 100, length / 2,
                                           1,               0,          -1,         50000000,          length - 2000};
        const std::int64_t produced = producedBeforeFailing(c.stored);
        for (std::int64_t n : {produced - 1, produced, produced + 1})
            for (std::int32_t s : sizeWithCapacity(n)) sizes.push_back(s);

        TempDir dir;
        writeFileBytes(dir.file("shared.sga"), sharedRangeArchive(c.stored, data, sizes));
        const SgaVerifyResult shared = verify(dir.file("shared.sga"), 4);
        EXPECT_LE(shared.RangesRead, 2) << c.name;
        for (std::size_t j = 0; j < sizes.size(); ++j) {
            writeFileBytes(dir.file("alone.sga"), sharedRangeArchive(c.stored, data, {sizes[j]}));
            const SgaVerifyResult alone = verify(dir.file("alone.sga"), 1);
            EXPECT_EQ(problemsOf(shared, static_cast<int>(j)), problemsOf(alone, 0))
                << c.name << ", real size " << sizes[j] << " (produced " << produced << ")";
        }
    }
}

// Which entries overlap which, by position and stored size, in table order.
TEST(SgaVerify, NamesEveryEntryThatOverlapsAnother) {
    struct Range {
        std::int32_t offset, size;
    };
    struct Case {
        const char* name;
        std::vector<Range> entries;
        std::vector<std::pair<int, int>> overlaps;  // entry, the entry it overlaps
    } cases[] = {
        {"adjacent", {{0, 10}, {10, 10}, {20, 5}}, {}},
        {"one byte in common", {{0, 10}, {9, 10}}, {{1, 0}}},
        {"two inside a third", {{0, 100}, {10, 5}, {50, 5}}, {{1, 0}, {2, 0}}},
        {"the same bytes", {{0, 10}, {0, 10}}, {{1, 0}}},
        {"the later entry first on disk", {{50, 10}, {45, 10}}, {{0, 1}}},
        {"an empty entry inside another", {{0, 10}, {5, 0}}, {}},
        {"a chain", {{0, 10}, {8, 10}, {16, 10}}, {{1, 0}, {2, 1}}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        SgaWriter w;
        w.Directories = {{"", 1, 1, 0, static_cast<std::int16_t>(c.entries.size())}};
        for (std::size_t j = 0; j < c.entries.size(); ++j) {
            SgaWriter::File& f = w.addStored("e" + std::to_string(j), std::string(c.entries[j].size, 'x'));
            f.EntryOffset = c.entries[j].offset;
        }
        w.writeTo(dir.file("a.sga"));
        const SgaVerifyResult r = verify(dir.file("a.sga"), 3);
        std::vector<std::string> want(std::begin(kDigestLines), std::end(kDigestLines));
        for (const auto& [j, k] : c.overlaps)
            want.push_back("entry " + std::to_string(j) + " e" + std::to_string(j) + ": its bytes overlap those of entry " +
                           std::to_string(k) + " e" + std::to_string(k));
        EXPECT_EQ(r.Problems, want) << c.name;
    }
}

// Two runs packing two trees into one archive at once write temporary files of their
// own: the archive ends as one of them, whole and sound, and nothing else is left.
TEST(SgaPack, TwoRunsToOneArchiveNeverShareATemporaryFile) {
    TempDir dir;
    makeMixedTree(dir.file("a"));
    fs::create_directories(dir.file("b/only"));
    writeFileBytes(dir.file("b/only/one.txt"), std::string(300000, 'b'));
    fs::create_directory(dir.file("out"));
    const std::string archive = dir.file("out/mod.sga");
    std::vector<SgaPackResult> results(2);
    std::vector<std::thread> runs;
    for (int k = 0; k < 2; ++k)
        runs.emplace_back([&, k] { results[k] = PackSgaArchive(dir.file(k == 0 ? "a" : "b"), archive, {}); });
    for (std::thread& t : runs) t.join();
    const SgaVerifyResult r = verify(archive, 2);
    EXPECT_EQ(r.Problems, std::vector<std::string>{});
    EXPECT_TRUE(r.EntriesChecked == results[0].Files || r.EntriesChecked == results[1].Files) << r.EntriesChecked;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("out")), fs::directory_iterator()), 1);
}

// A packed archive cut short: every entry whose bytes the file no longer holds is named,
// the entries before the cut are still checked against their headers, and an archive
// cut before its first entry's data names every entry.
TEST(SgaVerify, AnArchiveCutShortNamesTheEntriesItLost) {
    TempDir dir;
    fs::create_directories(dir.file("src/art"));
    for (int f = 0; f < 4; ++f)
        writeFileBytes(dir.file("src/art/f" + std::to_string(f) + ".txt"), std::string(2000 + 10 * f, 'a' + f));
    PackSgaArchive(dir.file("src"), dir.file("whole.sga"), {});
    const std::string whole = readFileBytes(dir.file("whole.sga"));
    RecordingEvents events;
    SgaCatalogue catalogue;
    ASSERT_TRUE(ReadSgaArchive(events, catalogue, events.Tree, dir.file("whole.sga")));
    ASSERT_EQ(catalogue.Files.size(), 4u);
    auto start = [&](std::size_t j) {
        return static_cast<std::size_t>(catalogue.FileHeader.DataOffset + catalogue.Files[j].EntryOffset);
    };
    auto lost = [&](std::size_t j, std::size_t size) {
        return "entry " + std::to_string(j) + " " + catalogue.Files[j].Path + ": its " +
               std::to_string(catalogue.Files[j].CompressedSize) + " bytes at " + std::to_string(start(j)) +
               " reach past the end of the archive (" + std::to_string(size) + " bytes)";
    };
    struct Case {
        const char* name;
        std::size_t size;
        int checked;           // entries read and matched against their headers
        std::size_t firstLost;  // the entries from here on are named
    } cases[] = {
        {"inside the last entry", start(3) + 5, 3, 3},
        {"inside the second entry's header", start(1) - 100, 1, 1},
        {"before the first entry's data", start(0) - 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFileBytes(dir.file("cut.sga"), whole.substr(0, c.size));
        const SgaVerifyResult r = verify(dir.file("cut.sga"), 2);
        std::vector<std::string> want{kDigestLines[0]};
        for (std::size_t j = c.firstLost; j < 4; ++j) want.push_back(lost(j, c.size));
        EXPECT_EQ(r.Problems, want);
        EXPECT_EQ(r.EntriesChecked, c.checked);
        EXPECT_EQ(r.EntryHeaders, c.checked > 0);
        EXPECT_EQ(r.EntriesOutside, static_cast<int>(4 - c.firstLost));
    }
}
