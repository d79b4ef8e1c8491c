// Homeworld 1 entries read from archives the test writer builds: stored and
// compressed, empty, damaged and refused; verify over a whole archive; and the
// extraction plans run through the sequencer, with the records' timestamps on the files.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <random>

#include "extract.h"
#include "fs.h"
#include "hw1_extract.h"
#include "hw1_reader.h"
#include "hw1_verify.h"
#include "hw1_writer.h"
#include "lzss_encoder.h"
#include "recording_events.h"
#include "temp_dir.h"
#include "text.h"

namespace {

// Bytes with runs and repeats, so that the encoder writes copies, some of them wrapping
// the window, between literals.
std::string mixed(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string out;
    while (out.size() < n) {
        if (rng() % 3 == 0 || out.empty()) {
            out.push_back(static_cast<char>(rng()));
        } else {
            const std::size_t back = 1 + rng() % std::min<std::size_t>(out.size(), 4200);
            for (std::size_t i = 0, length = 2 + rng() % 20; i < length; ++i) out.push_back(out[out.size() - back]);
        }
    }
    out.resize(n);
    return out;
}

struct Loaded {
    RecordingEvents events;
    Hw1Catalogue catalogue;
};

void load(const Hw1Writer& w, const std::string& path, Loaded& l) {
    w.writeTo(path);
    ASSERT_TRUE(ReadHw1Archive(l.events, l.catalogue, l.events.Tree, path));
}

}  // namespace

// One record per case, read on its own: what it gives, or why it gives nothing.
TEST(Hw1Entry, RecordsGiveTheirDataOrSayWhyNot) {
    const std::string big = mixed(9000, 7);
    LzssStreamWriter cut;  // a stream that stops inside a copy, before its end mark
    for (char c : std::string("abc")) cut.literal(static_cast<unsigned char>(c));
    cut.copy(1, 10);
    struct Case {
        const char* name;
        std::function<void(Hw1Writer&)> add;
        Hw1EntryResult result;
        std::string data;  // Read: the entry; else part of Why
    };
    const std::vector<Case> cases = {
        {"stored", [](Hw1Writer& w) { w.addStored("a", "hello"); }, Hw1EntryResult::Read, "hello"},
        {"stored, empty", [](Hw1Writer& w) { w.addStored("a", ""); }, Hw1EntryResult::Read, ""},
        {"compressed", [&](Hw1Writer& w) { w.addCompressed("a", big); }, Hw1EntryResult::Read, big},
        {"compressed, empty: the end mark alone", [](Hw1Writer& w) { w.addCompressed("a", ""); },
         Hw1EntryResult::Read, ""},
        {"a name of no bytes", [](Hw1Writer& w) { w.addStored("", "x"); }, Hw1EntryResult::Read, "x"},
        {"a negative name size counts as none",
         [](Hw1Writer& w) {
             auto& r = w.addStored("", "xy");
             r.NameSize = -4;
         },
         Hw1EntryResult::Read, "xy"},
        {"a stream that ends early",
         [](Hw1Writer& w) { w.addCompressed("a", "abcd").UncomprSize = 6; }, Hw1EntryResult::Damaged,
         "its compressed stream ends after 4 of its 6 bytes"},
        {"a stream that gives more",
         [](Hw1Writer& w) { w.addCompressed("a", "abcd").UncomprSize = 3; }, Hw1EntryResult::Damaged,
         "its compressed stream gives more than its 3 bytes"},
        {"a stream without its end mark",
         [&](Hw1Writer& w) {
             auto& r = w.addCompressed("a", "");
             r.Data = cut.bytes();
             r.UncomprSize = 13;
         },
         Hw1EntryResult::Damaged, "ends without its end mark after 13 of its 13 bytes"},
        {"compressed but holding no bytes",
         [](Hw1Writer& w) {
             auto& r = w.addStored("a", "");
             r.Compressed = 1;
         },
         Hw1EntryResult::Damaged, "ends without its end mark after 0 of its 0 bytes"},
        {"a size the stream cannot reach costs nothing",
         [](Hw1Writer& w) { w.addCompressed("a", "abcd").UncomprSize = 0x7FFFFFFF; }, Hw1EntryResult::Damaged,
         "ends after 4 of its 2147483647 bytes"},
        {"stored in fewer bytes than its size",
         [](Hw1Writer& w) { w.addStored("a", "abc").UncomprSize = 4; }, Hw1EntryResult::Damaged,
         "it is stored in 3 bytes, but its size is 4"},
        {"an unknown compression flag",
         [](Hw1Writer& w) { w.addStored("a", "abc").Compressed = 2; }, Hw1EntryResult::Refused,
         "its compression flag is 2, neither 0 (stored) nor 1 (compressed)"},
        {"bytes past the end of the archive",
         [](Hw1Writer& w) {
             auto& r = w.addStored("a", "abc");
             r.ComprSize = r.UncomprSize = 4;
         },
         Hw1EntryResult::Refused, "its 4 bytes at 49 reach past the end of the archive (52 bytes)"},
        {"a huge stored size", [](Hw1Writer& w) { w.addStored("a", "abc").ComprSize = 0x7FFFFFFF; },
         Hw1EntryResult::Refused, "its 2147483647 bytes at 49 reach past the end"},
        {"a position before the archive",
         [](Hw1Writer& w) {
             auto& r = w.addStored("a", "abc");
             r.Offset = -10;
         },
         Hw1EntryResult::Refused, "its data position -8 lies before the start of the archive"},
        {"a negative stored size", [](Hw1Writer& w) { w.addStored("a", "abc").ComprSize = -1; },
         Hw1EntryResult::Refused, "its stored size -1 is negative"},
        {"a negative size", [](Hw1Writer& w) { w.addCompressed("a", "abc").UncomprSize = -3; },
         Hw1EntryResult::Refused, "its size -3 is negative"},
    };
    TempDir dir;
    Hw1EntryBuffers buffers;
    buffers.Data.assign(5, 'z');  // reused buffers: their old bytes must not show
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hw1Writer w;
        c.add(w);
        const std::string bytes = w.build();
        writeFileBytes(dir.file("a.big"), bytes);
        const Hw1Record record = parseHw1Record(reinterpret_cast<const unsigned char*>(bytes.data()) + kHw1HeaderSize);
        platform::InputFile archive(dir.file("a.big"));
        const Hw1EntryRead read = ReadHw1Entry(record, archive, buffers);
        EXPECT_EQ(read.Result, c.result) << read.Why;
        const std::string got(buffers.Data.begin(), buffers.Data.end());
        if (c.result == Hw1EntryResult::Read) {
            EXPECT_EQ(got, c.data);
            EXPECT_EQ(read.Why, "");
        } else {
            EXPECT_NE(read.Why.find(c.data), std::string::npos) << read.Why;
            EXPECT_EQ(got, "");
        }
    }
}

// Every length around the window's size, compressed, expands through the archive.
TEST(Hw1Entry, CompressedEntriesOfEveryLengthAroundTheWindow) {
    TempDir dir;
    Hw1Writer w;
    std::vector<std::string> data;
    for (std::size_t n = 4090; n <= 4100; ++n) data.push_back(mixed(n, static_cast<unsigned>(n)));
    data.push_back(std::string(8200, '\0'));
    for (std::size_t i = 0; i < data.size(); ++i) w.addCompressed("d\\" + std::to_string(i), data[i]);
    Loaded l;
    load(w, dir.file("a.big"), l);
    platform::InputFile archive(dir.file("a.big"));
    Hw1EntryBuffers buffers;
    for (std::size_t i = 0; i < data.size(); ++i) {
        ASSERT_TRUE(ReadHw1Entry(l.catalogue.Entries[i], archive, buffers).ok()) << i;
        EXPECT_TRUE(std::string(buffers.Data.begin(), buffers.Data.end()) == data[i]) << i;
    }
}

// Verify names every entry that fails, in catalogue order, whatever the thread count.
TEST(Hw1Verify, NamesEachEntryThatFails) {
    TempDir dir;
    Hw1Writer w;
    w.addStored("readme.txt", "hello");
    w.addCompressed("d\\e\\sky.bin", mixed(6000, 3));
    w.addCompressed("d\\short.bin", "abcdef").UncomprSize = 9;
    w.addStored("empty", "");
    w.addStored("d\\flag", "x").Compressed = 7;
    w.addStored("d\\long", "abc").UncomprSize = 2;
    Loaded l;
    load(w, dir.file("a.big"), l);
    const std::vector<std::string> expected = {
        "entry 2 d\\short.bin: damaged: its compressed stream ends after 6 of its 9 bytes",
        "entry 4 d\\flag: its compression flag is 7, neither 0 (stored) nor 1 (compressed)",
        "entry 5 d\\long: damaged: it is stored in 3 bytes, but its size is 2",
    };
    for (int threads : {1, 4}) {
        const Hw1VerifyResult r = VerifyHw1Archive(dir.file("a.big"), l.catalogue, threads);
        EXPECT_EQ(r.Problems, expected) << threads;
        EXPECT_EQ(r.EntriesChecked, 3) << threads;
    }

    Hw1Writer sound;
    sound.addStored("a", "abc");
    sound.addCompressed("b\\c", mixed(100, 1));
    Loaded good;
    load(sound, dir.file("b.big"), good);
    const Hw1VerifyResult r = VerifyHw1Archive(dir.file("b.big"), good.catalogue);
    EXPECT_TRUE(r.Problems.empty());
    EXPECT_EQ(r.EntriesChecked, 2);
}

namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;
using Lines = std::vector<std::string>;

// Runs each test in a fresh current directory; the archive lies in another one.
class Hw1ExtractTest : public ::testing::Test {
protected:
    void load(const Hw1Writer& w) {
        w.writeTo(archive_);
        ASSERT_TRUE(ReadHw1Archive(events_, catalogue_, events_.Tree, archive_));
        events_.Log.clear();
    }
    ExtractOutcome run(const ExtractPlan& plan) {
        return RunExtractPlan(
            plan, [&] { return std::make_unique<Hw1EntrySource>(catalogue_, archive_); }, events_);
    }
    ExtractOutcome saveSelected(const std::string& key) {
        return run(PlanHw1ExtractSelected(catalogue_, events_.Tree, events_.Tree.find(key)));
    }
    ExtractOutcome saveAll() { return run(PlanHw1ExtractAll(catalogue_, archive_)); }

    // Every file below the current directory ('/'-separated) with its bytes.
    static Files written() { return filesBelow("."); }
    static std::int64_t timeOf(const std::string& windowsStyle) {
        return platform::modificationTime(platform::nativePath(windowsStyle));
    }

    TempDir archiveDir_;
    std::string archive_ = archiveDir_.file("old.big");
    TempDir work_;
    WorkInside inside_{work_};
    RecordingEvents events_;
    Hw1Catalogue catalogue_;
};

}  // namespace

// Save All: every name below .\data with its folders as stored and its letter case,
// stored, compressed and empty entries alike, each file dated by its record.
TEST_F(Hw1ExtractTest, SaveAllWritesEveryEntryWithItsTimestamp) {
    const std::string sky = mixed(7000, 11);
    Hw1Writer w;
    w.addStored("ReadMe.TXT", "hello", 946684800);
    w.addCompressed("Art\\Ships\\sky.bin", sky, 1000000000);
    w.addStored("Art\\empty.txt", "", 1);
    w.addCompressed("Art\\Ships\\nothing.bin", "", 4000000000u);
    w.addCompressed("scripts\\a.lua", "x = 1\r\n", 1234567890);
    load(w);
    writeFileBytes("keep.txt", "not the archive's");
    events_.DebugToFile = true;
    const ExtractOutcome o = saveAll();
    EXPECT_TRUE(o.complete()) << o.summary();
    EXPECT_EQ(o.Written, 5);
    EXPECT_EQ(written(), (Files{{"keep.txt", "not the archive's"},
                                {"data/ReadMe.TXT", "hello"},
                                {"data/Art/Ships/sky.bin", sky},
                                {"data/Art/empty.txt", ""},
                                {"data/Art/Ships/nothing.bin", ""},
                                {"data/scripts/a.lua", "x = 1\r\n"}}));
    EXPECT_EQ(events_.Log, (Lines{"Creating directory: " + platform::nativePath(".\\data"), "Creating directory: Art",
                                  "Creating directory: Art\\Ships", "Creating directory: scripts",
                                  "\r\nStarting file extract...", "...Extract finished"}));
    const struct {
        const char* path;
        std::int64_t time;
    } times[] = {{".\\data\\ReadMe.TXT", 946684800},
                 {".\\data\\Art\\Ships\\sky.bin", 1000000000},
                 {".\\data\\Art\\empty.txt", 1},
                 {".\\data\\Art\\Ships\\nothing.bin", 4000000000},
                 {".\\data\\scripts\\a.lua", 1234567890}};
    for (const auto& t : times) EXPECT_EQ(timeOf(t.path), t.time) << t.path;

    // The debug file: one position line per entry, the data after the name and its NUL.
    const std::string debug = readFileBytes(archive_ + ".debug.extract.txt");
    const std::int64_t first = kHw1HeaderSize + 5 * kHw1RecordSize + 10 + 1;
    EXPECT_EQ(debug.substr(0, debug.find("\r\n")), std::to_string(first) + ": .\\ReadMe.TXT");
    EXPECT_EQ(std::count(debug.begin(), debug.end(), '\n'), 5);
    EXPECT_EQ(events_.StatusText, platform::pathToAnsi(archive_));
}

// What cannot be written as the archive says is named, one line each, and writes
// nothing: a damaged stream (an older file of that name stays as it was), a flag no
// writer uses, a name that leaves the output root, a repeated name, a name that is
// also a folder.
TEST_F(Hw1ExtractTest, SaveAllNamesWhatItCannotWrite) {
    Hw1Writer w;
    w.addStored("good.txt", "good");
    w.addCompressed("d\\short.bin", "abcdef").UncomprSize = 9;
    w.addStored("odd.bin", "x").Compressed = 3;
    w.addStored("..\\up.txt", "escape");
    w.addStored("good.txt", "second");
    w.addStored("d", "file or folder");
    w.addStored("d\\ok.txt", "ok");
    load(w);
    fs::create_directories("data/d");
    writeFileBytes("data/d/short.bin", "older");
    const ExtractOutcome o = saveAll();
    EXPECT_FALSE(o.complete());
    EXPECT_EQ(o.Written, 2);
    EXPECT_EQ(o.Failed, 1);
    EXPECT_EQ(o.Skipped, 4);
    EXPECT_EQ(o.summary(), "2 of 7 entries extracted, 4 skipped, 1 failed: see the log");
    EXPECT_EQ(written(), (Files{{"data/good.txt", "good"}, {"data/d/ok.txt", "ok"}, {"data/d/short.bin", "older"}}));
    EXPECT_EQ(events_.Log,
              (Lines{"Skipped directory ..: the path climbs out of the output root", "\r\nStarting file extract...",
                     "Damaged entry 1 d\\short.bin: its compressed stream ends after 6 of its 9 bytes",
                     "Skipped entry 2 odd.bin: its compression flag is 3, neither 0 (stored) nor 1 (compressed)",
                     "Skipped entry 3 ..\\up.txt: the path climbs out of the output root",
                     "Skipped entry 4 good.txt: entry 0 has the same name",
                     "Skipped entry 5 d: other entries lie in a folder of that name", "...Extract finished"}));
}

// A name may hold "/" after its last "\": that is a folder too, created before the
// entry is written, and the run goes on with the entries after it.
TEST_F(Hw1ExtractTest, SaveAllWritesNamesWithASlashBelowTheirFolders) {
    Hw1Writer w;
    w.addStored("a/b.txt", "slash");
    w.addStored("x\\y/z.txt", "both");
    w.addStored("after.txt", "after");
    load(w);
    const ExtractOutcome o = saveAll();
    EXPECT_TRUE(o.complete()) << o.summary();
    EXPECT_EQ(written(), (Files{{"data/a/b.txt", "slash"}, {"data/x/y/z.txt", "both"}, {"data/after.txt", "after"}}));
}

// Save Selected: the node's entry below .\data, its folders created outermost first;
// folders and the root copy nothing.
TEST_F(Hw1ExtractTest, SaveSelectedWritesTheNodesEntry) {
    Hw1Writer w;
    w.addStored("top.txt", "top", 5);
    w.addCompressed("d\\e\\deep.bin", std::string(300, 'q'), 1600000000);
    load(w);
    const std::string data = platform::nativePath(".\\data");
    struct Case {
        std::string key;
        Lines log;
        Files files;
        bool complete;
    };
    const std::int64_t deep = kHw1HeaderSize + 2 * kHw1RecordSize + 7 + 1 + 3 + 12 + 1;  // after top.txt and its data
    const Case cases[] = {
        {"Root", {"Cannot extract directory", "Creating directory: " + data}, {}, false},
        {"d\\e", {"Cannot extract directory"}, {}, false},
        {"d\\e\\deep.bin",
         {"Extracting: deep.bin", "Creating directory: " + platform::nativePath(".\\data\\d"),
          "Creating directory: " + platform::nativePath(".\\data\\d\\e"), std::to_string(deep) + ": d\\e\\deep.bin"},
         {{"data/d/e/deep.bin", std::string(300, 'q')}},
         true},
        {"top.txt",
         {"Extracting: top.txt", std::to_string(kHw1HeaderSize + 2 * kHw1RecordSize + 7 + 1) + ": top.txt"},
         {{"data/d/e/deep.bin", std::string(300, 'q')}, {"data/top.txt", "top"}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        events_.Log.clear();
        const ExtractOutcome o = saveSelected(c.key);
        EXPECT_EQ(o.complete(), c.complete) << o.summary();
        EXPECT_EQ(events_.Log, c.log);
        EXPECT_EQ(written(), c.files);
    }
    EXPECT_EQ(timeOf(".\\data\\d\\e\\deep.bin"), 1600000000);
    EXPECT_EQ(timeOf(".\\data\\top.txt"), 5);
}
