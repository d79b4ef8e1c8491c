#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "errors.h"
#include "extract.h"
#include "fs.h"
#include "recording_events.h"
#include "sga_reader.h"
#include "sga_writer.h"
#include "temp_dir.h"
#include "text.h"

namespace {

namespace fs = std::filesystem;

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

void clearCurrentDirectory() {
    for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
}

std::vector<std::string> fileNamesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A disk path below the current directory written with '\'.
std::string disk(const std::string& windowsStyle) { return platform::nativePath(windowsStyle); }

// One TOC aliased alias; directory 0 holds root.txt (stored) and subdirectory art,
// art holds ship.bin (compressed) and subdirectory art\fx, art\fx holds glow.txt
// (compressed).
SgaWriter threeLevelArchive(const std::string& alias = "Data") {
    SgaWriter w;
    w.Tocs[0].Alias = alias;
    w.Directories = {{"", 1, 2, 0, 1}, {"art", 2, 3, 1, 2}, {"art\\fx", 3, 3, 2, 3}};
    w.addStored("root.txt", "stored bytes\r\n");
    w.addCompressed("ship.bin", repeat("ship data ", 500));
    w.addCompressed("glow.txt", repeat("glow ", 300));
    return w;
}

// Runs each test in a fresh current directory; the archive lies outside it, so the
// current directory holds only what extraction wrote.
class ExtractTest : public ::testing::Test {
protected:
    void SetUp() override { archive_ = dir_.file("a.sga"); }

    void load(const SgaWriter& w) {
        w.writeTo(archive_);
        ASSERT_TRUE(ReadSgaArchive(events_, catalogue_, events_.Tree, archive_));
        events_.Log.clear();
        events_.ProgressSteps.clear();
    }
    void extractAll() { ExtractAll(events_, catalogue_, events_.Tree, archive_, zlib_); }
    void extractSelected(const std::string& key) {
        ExtractSelected(events_, catalogue_, events_.Tree, archive_, events_.Tree.find(key), zlib_);
    }

    // Every file below the current directory ('/'-separated) with its bytes; empty
    // directories as name + "/".
    std::map<std::string, std::string> written() const {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(".")) {
            const std::string rel = fs::relative(e.path(), ".").generic_string();
            if (e.is_symlink()) continue;
            if (e.is_regular_file())
                out[rel] = readFileBytes(e.path().string());
            else if (fs::is_empty(e.path()))
                out[rel + "/"] = "";
        }
        return out;
    }

    TempDir dir_;
    WorkInside work_{dir_};
    std::string archive_;
    RecordingEvents events_;
    SgaCatalogue catalogue_;
    clsZlib zlib_;
};

using Files = std::map<std::string, std::string>;
using Lines = std::vector<std::string>;

TEST_F(ExtractTest, ExtractAllWritesStoredAndCompressedEntriesByteExact) {
    load(threeLevelArchive());
    extractAll();
    EXPECT_EQ(written(), (Files{{"data/root.txt", "stored bytes\r\n"},
                                {"data/art/ship.bin", repeat("ship data ", 500)},
                                {"data/art/fx/glow.txt", repeat("glow ", 300)}}));
    EXPECT_EQ(events_.Log, (Lines{"Creating directory: " + disk(".\\data"), "Creating directory: art",
                                 "Creating directory: art\\fx", "\r\nStarting file extract...",
                                 "...Extract finished"}));
    // Steps by directories; entries and their real sizes in bytes.
    const std::int64_t bytes = 14 + 5000 + 1500;
    EXPECT_EQ(events_.Progress, (ViewerProgress{2, 2, 3, 3, bytes, bytes}));
    // The step after each directory; the entries after each entry as well.
    using Steps = std::vector<std::pair<int, std::int64_t>>;
    EXPECT_EQ(events_.ProgressSteps, (Steps{{0, 0}, {0, 1}, {0, 1}, {0, 2}, {1, 2}, {1, 3}, {2, 3}}));
    EXPECT_EQ(events_.Checkpoints, 2 + 3);  // two directories created, three directories copied
    EXPECT_EQ(events_.StatusText, platform::pathToAnsi(archive_));
}

// The same archive in the Dawn of War layout (20-byte file entries) extracts the same
// files, selected one by one or all at once.
TEST_F(ExtractTest, BothLayoutsExtractTheSameFiles) {
    const Files expected = {{"data/root.txt", "stored bytes\r\n"},
                            {"data/art/ship.bin", repeat("ship data ", 500)},
                            {"data/art/fx/glow.txt", repeat("glow ", 300)}};
    for (std::size_t entrySize : {17, 20}) {
        SgaWriter w = threeLevelArchive();
        w.EntrySize = entrySize;
        fs::remove_all("data");
        load(w);
        extractAll();
        EXPECT_EQ(written(), expected) << entrySize;
        fs::remove_all("data");
        for (const char* key : {"n-1\\f0", "n0\\f1", "n1\\f2"}) extractSelected(key);
        EXPECT_EQ(written(), expected) << entrySize;
    }
}

// Output root by alias, with and without an existing data directory.
TEST_F(ExtractTest, OutputRootFollowsTheAlias) {
    struct Case {
        std::string alias;
        bool dataExists;
        Lines lines;
        std::string file;
    } cases[] = {
        {"Data", true, {}, "data/root.txt"},
        {"data", false, {"Creating directory: " + disk(".\\data")}, "data/root.txt"},
        {"DATA", true, {}, "data/root.txt"},
        {"", true, {}, "data/root.txt"},
        {"Attrib", false,
         {"Creating directory: " + disk(".\\data"), "Creating directory: " + disk(".\\data\\Attrib")},
         "data/Attrib/root.txt"},
        {"Attrib", true, {"Creating directory: " + disk(".\\data\\Attrib")}, "data/Attrib/root.txt"},
    };
    for (const Case& c : cases) {
        fs::remove_all("data");
        if (c.dataExists) fs::create_directory("data");
        SgaWriter w;
        w.Tocs[0].Alias = c.alias;
        w.Directories[0].NextFile = 1;
        w.addStored("root.txt", "r");
        load(w);
        extractSelected("n-1\\f0");
        Lines expected = {"Extracting: root.txt"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        expected.push_back(std::to_string(catalogue_.FileHeader.DataOffset) + ": root.txt");
        EXPECT_EQ(events_.Log, expected) << c.alias;
        EXPECT_EQ(written(), (Files{{c.file, "r"}})) << c.alias;
    }
}

TEST_F(ExtractTest, ExtractSelectedCreatesEachMissingLevelOutermostFirst) {
    load(threeLevelArchive());
    extractSelected("n1\\f2");
    const int position = catalogue_.FileHeader.DataOffset + catalogue_.Files[2].EntryOffset;
    EXPECT_EQ(events_.Log, (Lines{"Extracting: glow.txt", "Creating directory: " + disk(".\\data"),
                                 "Creating directory: " + disk(".\\data\\art"),
                                 "Creating directory: " + disk(".\\data\\art\\fx"),
                                 std::to_string(position) + ": art\\fx\\glow.txt"}));
    EXPECT_EQ(written(), (Files{{"data/art/fx/glow.txt", repeat("glow ", 300)}}));
}

// Code page 1252 names: the log shows them as the archive has them, the disk holds
// them in the platform's encoding.
TEST_F(ExtractTest, CodePage1252NamesAreLoggedAsReadAndWrittenReadably) {
    SgaWriter w;
    w.Directories = {{"", 1, 2, 0, 0}, {"caf\xE9", 2, 2, 0, 1}};
    w.addStored("\x80.txt", "euro");
    load(w);
    extractSelected("n0\\f0");
    EXPECT_EQ(events_.Log[2], "Creating directory: " + disk(".\\data\\caf\xE9"));
    EXPECT_EQ(events_.Log[3].substr(events_.Log[3].find(':')), ": caf\xE9\\\x80.txt");
#ifndef _WIN32
    EXPECT_EQ(written(), (Files{{"data/caf\xC3\xA9/\xE2\x82\xAC.txt", "euro"}}));
#endif
}

TEST_F(ExtractTest, DirectoryAndRootNodesWriteNothing) {
    SgaWriter w = threeLevelArchive();
    w.Directories.push_back({"empty", 4, 4, 0, 0});
    w.Directories[0].NextSubDir = 2;
    load(w);
    struct Case {
        std::string key;
        std::string firstLine;
    } cases[] = {{"n-1", "Cannot extract directory"}, {"n0", "Cannot extract directory"},
                 {"n2", "Extracting: empty"}};
    for (const Case& c : cases) {
        fs::remove_all("data");
        events_.Log.clear();
        ASSERT_NE(events_.Tree.find(c.key), 0) << c.key;
        extractSelected(c.key);
        EXPECT_EQ(events_.Log, (Lines{c.firstLine, "Creating directory: " + disk(".\\data")})) << c.key;
        EXPECT_EQ(written(), (Files{{"data/", ""}})) << c.key;
    }
}

TEST_F(ExtractTest, RootNodeWritesARootEntryNamedLikeTheAlias) {
    SgaWriter w;
    w.Tocs[0].Alias = "Data";
    w.Directories[0].NextFile = 1;
    w.addStored("Data", "named like the alias");
    load(w);
    extractSelected("n-1");
    EXPECT_EQ(written(), (Files{{"data/Data", "named like the alias"}}));
}

TEST_F(ExtractTest, DuplicatePathsWriteTheLowerIndexOnly) {
    SgaWriter w;
    w.Directories[0].NextFile = 2;
    w.addStored("same.txt", "first");
    w.addStored("same.txt", "second");
    load(w);
    extractSelected("n-1\\f1");
    EXPECT_EQ(written(), (Files{{"data/same.txt", "first"}}));
    EXPECT_EQ(events_.Log.back(), std::to_string(catalogue_.FileHeader.DataOffset) + ": same.txt");
}

TEST_F(ExtractTest, InvertedRangesAndUncoveredEntriesAreNotWritten) {
    SgaWriter w;
    // directory 0: root.txt; directory 1 "inverted" claims file 1 with an inverted
    // subdirectory range; file 2 belongs to no directory.
    w.Directories = {{"", 1, 2, 0, 1}, {"inverted", 3, 2, 1, 2}};
    w.addStored("root.txt", "r");
    w.addStored("hidden.txt", "h");
    w.addStored("orphan.txt", "o");
    load(w);
    extractAll();
    EXPECT_EQ(written(), (Files{{"data/root.txt", "r"}, {"data/inverted/", ""}}));
}

// The tree cannot hold the files of a "." directory, so the range is given after the
// load: Extract all reads the catalogue alone.
TEST_F(ExtractTest, DotDirectoryWithoutSubdirectoriesWritesBelowTheRoot) {
    SgaWriter w;
    w.Directories = {{"", 1, 3, 0, 0}, {".", 2, 2, 0, 0}, {"art", 3, 3, 1, 2}};
    w.addStored("dot.txt", "d");
    w.addStored("art.txt", "a");
    load(w);
    catalogue_.Directories[1].NextFile = 1;
    extractAll();
    EXPECT_EQ(written(), (Files{{"data/dot.txt", "d"}, {"data/art/art.txt", "a"}}));
}

TEST_F(ExtractTest, ExtractingOverLongerFilesLeavesExactlyTheNewContents) {
    load(threeLevelArchive());
    fs::create_directories("data/art/fx");
    writeFileBytes("data/root.txt", std::string(100000, 'x'));
    writeFileBytes("data/art/ship.bin", std::string(100000, 'y'));
    extractAll();
    extractSelected("n-1\\f0");
    EXPECT_EQ(written(), (Files{{"data/root.txt", "stored bytes\r\n"},
                                {"data/art/ship.bin", repeat("ship data ", 500)},
                                {"data/art/fx/glow.txt", repeat("glow ", 300)}}));
}

// A damaged stream: one "Error:" line in the log box and the debug file, no file
// written, an earlier good file kept, and the next entry extracted.
TEST_F(ExtractTest, FailedInflationKeepsTheOldFileAndGoesOn) {
    SgaWriter w;
    w.Directories[0].NextFile = 3;
    w.addStored("a.txt", "a");
    w.addStored("bad.bin", "this is no zlib stream").UncompressedSize = 500;
    w.addCompressed("c.txt", repeat("c", 1000));
    load(w);
    fs::create_directory("data");
    writeFileBytes("data/bad.bin", "the good old file");
    events_.DebugToFile = true;
    extractAll();
    const std::string error = "Error: -3, Extract of 1 bad.bin Failed";
    EXPECT_EQ(events_.Log, (Lines{"\r\nStarting file extract...", error, "...Extract finished"}));
    EXPECT_EQ(written(), (Files{{"data/a.txt", "a"}, {"data/bad.bin", "the good old file"},
                                {"data/c.txt", repeat("c", 1000)}}));
    const std::string debug = readFileBytes(archive_ + ".debug.extract.txt");
    EXPECT_NE(debug.find(": .\\bad.bin\r\n" + error + "\r\n"), std::string::npos) << debug;
}

TEST_F(ExtractTest, DebugFileHoldsOnePositionLinePerEntryAndIsReplaced) {
    load(threeLevelArchive());
    writeFileBytes(archive_ + ".debug.extract.txt", "old run");
    events_.DebugToFile = false;
    extractAll();
    EXPECT_EQ(readFileBytes(archive_ + ".debug.extract.txt"), "old run");
    events_.DebugToFile = true;
    extractAll();
    const auto position = [&](int j) {
        return std::to_string(catalogue_.FileHeader.DataOffset + catalogue_.Files[j].EntryOffset);
    };
    EXPECT_EQ(readFileBytes(archive_ + ".debug.extract.txt"),
              position(0) + ": .\\root.txt\r\n" + position(1) + ": .\\art\\ship.bin\r\n" + position(2) +
                  ": .\\art\\fx\\glow.txt\r\n");

    // Switched off after the first directory: later lines are dropped, the file that
    // the run opened is still closed complete.
    events_.OnCheckpoint = [&] { events_.DebugToFile = false; };
    extractAll();
    EXPECT_EQ(readFileBytes(archive_ + ".debug.extract.txt"), position(0) + ": .\\root.txt\r\n");
}

// Paths that would leave the output root are named and skipped; the run goes on.
TEST_F(ExtractTest, TraversalAttemptsAreRefusedAndTheRunGoesOn) {
    SgaWriter w;
    w.Directories = {{"", 1, 2, 0, 6}, {"..", 2, 2, 6, 7}};
    w.addStored("..\\escaped.txt", "x");
    w.addStored("ok1.txt", "1");
    w.addStored("art\\..\\..\\escaped.txt", "x");
    w.addStored("/tmp/escaped.txt", "x");
    w.addStored("C:\\escaped.txt", "x");
    w.addStored("ok2.txt", "2");
    w.addStored("in-dotdot.txt", "x");
    load(w);
    extractAll();
    EXPECT_EQ(written(), (Files{{"data/ok1.txt", "1"}, {"data/ok2.txt", "2"}}));
    EXPECT_EQ(events_.Log,
              (Lines{"Creating directory: " + disk(".\\data"),
                     "Skipped directory ..: the path climbs out of the output root", "\r\nStarting file extract...",
                     "Skipped entry 0 ..\\escaped.txt: the path climbs out of the output root",
                     "Skipped entry 2 art\\..\\..\\escaped.txt: the path climbs out of the output root",
                     "Skipped entry 3 /tmp/escaped.txt: the path is rooted",
                     "Skipped entry 4 C:\\escaped.txt: the path names a drive",
                     "Skipped entry 6 ..\\in-dotdot.txt: the path climbs out of the output root",
                     "...Extract finished"}));
    EXPECT_FALSE(fs::exists(dir_.file("escaped.txt")));
    EXPECT_FALSE(fs::exists(dir_.file("in-dotdot.txt")));

    events_.Log.clear();
    extractSelected("n0\\f6");
    EXPECT_EQ(events_.Log[1], "Skipped directory ..: the path climbs out of the output root");
    EXPECT_EQ(events_.Log.back(), "Skipped entry 6 ..\\in-dotdot.txt: the path climbs out of the output root");
}

TEST_F(ExtractTest, AnAliasThatLeavesTheDataDirectoryStopsTheCommand) {
    load(threeLevelArchive(".."));
    extractAll();
    EXPECT_EQ(events_.Log, (Lines{"Creating directory: " + disk(".\\data"),
                                 "Not extracting below the alias ..: the path climbs out of the output root"}));
    EXPECT_EQ(written(), (Files{{"data/", ""}}));
}

// Damaged sizes and positions: one line each, nothing allocated for them, the next
// entry still written.
TEST_F(ExtractTest, EntriesTheArchiveCannotHoldAreSkipped) {
    SgaWriter w;
    w.Directories[0].NextFile = 7;
    w.addStored("past-end.bin", "abc").CompressedSize = 1000000;
    w.addStored("ok1.txt", "1");
    w.addCompressed("empty-compressed.bin", "x").CompressedSize = 0;
    SgaWriter::File& negative = w.addStored("negative.bin", "n");
    negative.CompressedSize = -2;
    negative.UncompressedSize = -2;
    w.addStored("far.bin", "f");
    w.addCompressed("inflates-to-nothing.bin", "").UncompressedSize = 0;
    w.addStored("ok2.txt", "2");
    w.addStored("empty.txt", "");
    w.Directories[0].NextFile = 8;
    load(w);
    ASSERT_EQ(catalogue_.Files[2].UncompressedSize, 1);
    catalogue_.Files[4].EntryOffset = 0x7FFFFFF0;
    extractAll();
    const std::string archiveSize = std::to_string(fs::file_size(archive_));
    const std::string at0 = std::to_string(catalogue_.FileHeader.DataOffset);
    const std::string far = std::to_string(static_cast<std::int64_t>(catalogue_.FileHeader.DataOffset) + 0x7FFFFFF0);
    EXPECT_EQ(events_.Log,
              (Lines{"Creating directory: " + disk(".\\data"), "\r\nStarting file extract...",
                     "Skipped entry 0 past-end.bin: its 1000000 bytes at " + at0 +
                         " reach past the end of the archive (" + archiveSize + " bytes)",
                     "Skipped entry 2 empty-compressed.bin: it is compressed but holds no bytes",
                     "Skipped entry 3 negative.bin: its stored size -2 is beyond the 32-bit range",
                     "Skipped entry 4 far.bin: its position " + far + " is beyond the 32-bit range",
                     "Skipped entry 5 inflates-to-nothing.bin: it inflates to no bytes", "...Extract finished"}));
    EXPECT_EQ(written(), (Files{{"data/ok1.txt", "1"}, {"data/ok2.txt", "2"}, {"data/empty.txt", ""}}));
}

// A stored real length far beyond what the stream can give still extracts the real
// bytes, without a buffer of that size.
TEST_F(ExtractTest, AnImpossibleRealLengthStillGivesTheRealBytes) {
    SgaWriter w;
    w.Directories[0].NextFile = 1;
    w.addCompressed("claims-2gb.bin", repeat("z", 4000)).UncompressedSize = 2100000000;
    load(w);
    extractAll();
    EXPECT_EQ(written(), (Files{{"data/claims-2gb.bin", repeat("z", 4000)}}));
}

TEST_F(ExtractTest, ASingleDirectoryFillsTheProgressBar) {
    SgaWriter w;
    w.Directories[0].NextFile = 1;
    w.addStored("only.txt", "o");
    load(w);
    extractAll();
    EXPECT_EQ(events_.Progress.LastStep, 1);
    EXPECT_EQ(events_.Progress.Step, 1);
}

// A directory listed before its parent gets the parent created first.
TEST_F(ExtractTest, MissingParentsAreCreatedFirst) {
    SgaWriter w;
    w.Directories = {{"", 1, 3, 0, 0}, {"a", 2, 3, 0, 0}, {"a\\b\\c", 3, 3, 0, 1}, {"a\\b", 3, 3, 1, 1}};
    w.addStored("deep.txt", "d");
    load(w);
    extractAll();
    EXPECT_EQ(events_.Log, (Lines{"Creating directory: " + disk(".\\data"), "Creating directory: a",
                                 "Creating directory: a\\b", "Creating directory: a\\b\\c",
                                 "\r\nStarting file extract...", "...Extract finished"}));
    EXPECT_EQ(written(), (Files{{"data/a/b/c/deep.txt", "d"}}));
}

// Links already below the output root (planted by someone who can write there) are
// never written through: the entries and directories behind them are named and
// skipped, the rest is written. A link where a file goes is replaced, not followed.
TEST_F(ExtractTest, NothingIsWrittenThroughALinkBelowTheOutputRoot) {
    if (kWindows) GTEST_SKIP() << "symbolic links are a POSIX-only case";
    const std::string outside = dir_.file("outside");
    // The lines of the three-level archive behind the link named why; first the
    // line of the refused root, if any.
    auto skipped = [](const std::string& why, const std::string& first, bool rootEntry) {
        Lines lines;
        if (!first.empty()) lines.push_back(first);
        lines.push_back("Skipped directory art: " + why);
        lines.push_back("Skipped directory art\\fx: " + why);
        lines.push_back("\r\nStarting file extract...");
        if (rootEntry) lines.push_back("Skipped entry 0 root.txt: " + why);
        lines.push_back("Skipped entry 1 art\\ship.bin: " + why);
        lines.push_back("Skipped entry 2 art\\fx\\glow.txt: " + why);
        lines.push_back("...Extract finished");
        return lines;
    };
    const Lines throughArt = skipped("the path goes through the link art", "", false);
    struct Case {
        std::string name;
        std::string alias;
        std::function<void()> plant;
        Lines lines;  // after "Creating directory" of data, when data is created
        Files files;  // below the current directory, links left out
    } cases[] = {
        {"data is a link", "Data", [&] { fs::create_directory_symlink(outside, "data"); },
         skipped("the path goes through the link " + disk(".\\data"),
                 "Not extracting below " + disk(".\\data") + ": it is a link", true),
         {}},
        {"the alias is a link", "Attrib",
         [&] {
             fs::create_directory("data");
             fs::create_directory_symlink(outside, "data/Attrib");
         },
         skipped("the path goes through the link Attrib",
                 "Skipped directory Attrib: the path goes through the link Attrib", true),
         {}},
        {"a directory is a link", "Data",
         [&] {
             fs::create_directory("data");
             fs::create_directory_symlink(outside, "data/art");
         },
         throughArt,
         {{"data/root.txt", "stored bytes\r\n"}}},
        {"a dangling link", "Data",
         [&] {
             fs::create_directory("data");
             fs::create_directory_symlink(outside + "/made", "data/art");
         },
         throughArt,
         {{"data/root.txt", "stored bytes\r\n"}}},
        {"a deeper directory is a link", "Data",
         [&] {
             fs::create_directories("data/art");
             fs::create_directory_symlink(outside, "data/art/fx");
         },
         {"Skipped directory art\\fx: the path goes through the link art\\fx", "\r\nStarting file extract...",
          "Skipped entry 2 art\\fx\\glow.txt: the path goes through the link art\\fx", "...Extract finished"},
         {{"data/root.txt", "stored bytes\r\n"}, {"data/art/ship.bin", repeat("ship data ", 500)}}},
        {"a file is a link", "Data",
         [&] {
             fs::create_directory("data");
             fs::create_symlink(outside + "/victim", "data/root.txt");
         },
         {"Creating directory: art", "Creating directory: art\\fx", "\r\nStarting file extract...",
          "...Extract finished"},
         {{"data/root.txt", "stored bytes\r\n"},
          {"data/art/ship.bin", repeat("ship data ", 500)},
          {"data/art/fx/glow.txt", repeat("glow ", 300)}}},
    };
    for (const Case& c : cases) {
        clearCurrentDirectory();
        fs::remove_all(outside);
        fs::create_directory(outside);
        writeFileBytes(outside + "/victim", "precious");
        c.plant();
        load(threeLevelArchive(c.alias));
        const ExtractOutcome outcome = ExtractAll(events_, catalogue_, events_.Tree, archive_, zlib_);
        EXPECT_EQ(events_.Log, c.lines) << c.name;
        EXPECT_EQ(outcome.Written + outcome.Skipped, 3) << c.name;  // a skipped entry is no success
        EXPECT_EQ(outcome.Written, static_cast<std::int64_t>(c.files.size())) << c.name;
        EXPECT_EQ(written(), c.files) << c.name;
        EXPECT_EQ(fileNamesIn(outside), (std::vector<std::string>{"victim"})) << c.name;
        EXPECT_EQ(readFileBytes(outside + "/victim"), "precious") << c.name;
    }

    // Extract selected refuses the same way.
    clearCurrentDirectory();
    fs::create_directory("data");
    fs::create_directory_symlink(outside, "data/art");
    events_.Log.clear();
    extractSelected("n1\\f2");
    const std::int64_t position = catalogue_.FileHeader.DataOffset + catalogue_.Files[2].EntryOffset;
    EXPECT_EQ(events_.Log, (Lines{"Extracting: glow.txt", "Skipped directory art\\fx: the path goes through the link art",
                                 std::to_string(position) + ": art\\fx\\glow.txt",
                                 "Skipped entry 2 art\\fx\\glow.txt: the path goes through the link art"}));
    EXPECT_EQ(fileNamesIn(outside), (std::vector<std::string>{"victim"}));
}

// A link planted while the run goes on (the directory moved away and a link to
// elsewhere put in its place) redirects nothing: each entry lands in the directory
// the run created, or is skipped saying why; nothing reaches the link's target.
TEST_F(ExtractTest, ALinkPlantedDuringTheRunRedirectsNothing) {
    if (kWindows) GTEST_SKIP() << "symbolic links are a POSIX-only case";
    const std::string outside = dir_.file("outside");
    fs::create_directory(outside);
    writeFileBytes(outside + "/victim", "precious");
    SgaWriter w = threeLevelArchive();
    load(w);
    bool planted = false;
    events_.OnCheckpoint = [&] {
        if (planted || !fs::is_directory("data/art")) return;
        fs::rename("data/art", "data/moved");
        fs::create_directory_symlink(outside, "data/art");
        planted = true;
    };
    const ExtractOutcome outcome = ExtractAll(events_, catalogue_, events_.Tree, archive_, zlib_);
    ASSERT_TRUE(planted);
    EXPECT_EQ(fileNamesIn(outside), (std::vector<std::string>{"victim"}));
    EXPECT_EQ(readFileBytes(outside + "/victim"), "precious");
    EXPECT_EQ(outcome.Written + outcome.Skipped, 3);
    EXPECT_EQ(readFileBytes("data/root.txt"), "stored bytes\r\n");
    struct Entry {
        const char* moved;  // where it lands when written
        const char* skipped;
    } entries[] = {{"data/moved/ship.bin", "Skipped entry 1 art\\ship.bin: the path goes through the link art"},
                   {"data/moved/fx/glow.txt", "Skipped entry 2 art\\fx\\glow.txt: the path goes through the link art"}};
    for (const Entry& e : entries) {
        const bool skipped = std::count(events_.Log.begin(), events_.Log.end(), e.skipped) == 1;
        EXPECT_NE(fs::exists(e.moved), skipped) << e.moved;
    }
}

// Each level of a deep tree is created once, from its parent's handle, and each entry
// reaches its directory from the one before it, however many threads copy: thousands
// of levels with a file in every one (each directory path the archive holds in full)
// take no longer than their bytes.
TEST_F(ExtractTest, ThousandsOfNestedLevelsAreCreated) {
    if (kWindows) GTEST_SKIP() << "paths of thousands of levels pass what Windows paths can hold";
    constexpr int kLevels = 5000;
    SgaWriter w;
    w.Directories = {{"", 1, 2, 0, 0}};
    std::string path;
    for (int d = 1; d <= kLevels; ++d) {
        path += d == 1 ? "d" : "\\d";
        const auto next = static_cast<std::int16_t>(d == kLevels ? d + 1 : d + 2);
        w.Directories.push_back(
            {path, static_cast<std::int16_t>(d + 1), next, static_cast<std::int16_t>(d - 1), static_cast<std::int16_t>(d)});
        w.addStored("f.txt", std::to_string(d));
    }
    load(w);
    extractAll();
    ASSERT_EQ(events_.Log.size(), kLevels + 3u);
    EXPECT_EQ(events_.Log[kLevels], "Creating directory: " + path);
    EXPECT_EQ(events_.Log.back(), "...Extract finished");
    // Walked one level at a time: the whole path is longer than the system takes at
    // once (and than the clean-up could remove).
    const fs::path work = fs::current_path();
    fs::current_path("data");
    for (int d = 1; d <= kLevels; ++d) {
        fs::current_path("d");
        ASSERT_EQ(readFileBytes("f.txt"), std::to_string(d));
    }
    for (int d = 0; d < kLevels; ++d) {
        fs::remove("f.txt");
        fs::current_path("..");
        fs::remove("d");
    }
    fs::current_path(work);
}

TEST_F(ExtractTest, CommandsWithoutACatalogueOrANodeSaySoAndDoNothing) {
    ExtractAll(events_, catalogue_, events_.Tree, archive_, zlib_);
    ExtractSelected(events_, catalogue_, events_.Tree, archive_, 1, zlib_);
    EXPECT_EQ(events_.Log, (Lines{std::string(kNoArchiveLine), std::string(kNoArchiveLine)}));
    load(threeLevelArchive());
    ExtractSelected(events_, catalogue_, events_.Tree, archive_, 0, zlib_);
    EXPECT_EQ(events_.Log, (Lines{std::string(kNoNodeLine)}));
    EXPECT_TRUE(written().empty());
}

TEST_F(ExtractTest, InputAndOutputErrorsNameThePath) {
    load(threeLevelArchive());
    writeFileBytes("data", "a file where the data directory belongs");
    try {
        extractAll();
        FAIL() << "no error";
    } catch (const platform::IoError& e) {
        EXPECT_EQ(e.path(), disk(".\\data"));
        EXPECT_FALSE(e.reason().empty());
    }
    fs::remove("data");

    // An output that cannot replace what is there: the old directory stays, and no
    // temporary file is left beside it.
    fs::create_directories("data/root.txt/inside");
    EXPECT_THROW(extractSelected("n-1\\f0"), platform::IoError);
    EXPECT_EQ(written(), (Files{{"data/root.txt/inside/", ""}}));
    fs::remove_all("data");

    fs::remove(archive_);
    EXPECT_THROW(extractAll(), platform::IoError);
    EXPECT_THROW(extractSelected("n-1\\f0"), platform::IoError);
}

}  // namespace
