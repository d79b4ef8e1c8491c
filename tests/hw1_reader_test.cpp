/*
 * Checks the Homeworld 1 catalogue reader against archives that Hw1Writer builds byte by byte in a
 * temporary folder. Most tests change the writer's fields, write the archive, run ReadHw1Archive
 * on it, and then compare what RecordingEvents took down (log, tree, status text, progress,
 * messages), the catalogue and, where it is switched on, the debug file. A load ends in one of
 * three ways, and the tests keep them apart: true for a listing, false with a message for a wrong
 * identifier, and an ArchiveError for malformed data. The format helpers for names, CRC and root
 * text are tested first, without an archive.
 */
#include <gtest/gtest.h>

#include <climits>

#include "errors.h"
#include "fs.h"
#include "hw1_reader.h"
#include "hw1_writer.h"
#include "number_format.h"
#include "recording_events.h"
#include "sga_reader.h"
#include "sga_writer.h"
#include "temp_dir.h"
#include "text.h"

namespace {

using Lines = std::vector<std::string>;

// The debug file's lines (each ended by CR LF).
Lines debugLines(const std::string& archive) {
    std::string bytes = readFileBytes(archive + ".debug.txt");
    Lines out;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) {
            // Text after the last CR LF is marked, so a file that ends without one can't compare
            // equal to the expected lines: "a\r\nb" gives "a" and "b<no CR LF>". A final CR LF
            // adds no empty line of its own.
            out.push_back(bytes.substr(at) + "<no CR LF>");
            break;
        }
        out.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

// What one load leaves behind. A test that passes the same object to a second load checks that
// nothing of the first remains, so use a new one wherever old state must not matter.
struct Loaded {
    RecordingEvents events;
    Hw1Catalogue catalogue;
};

class Hw1ReaderTest : public ::testing::Test {
protected:
    TempDir dir;
    // Initialised from dir, so it must stay declared after it. Each load writes to this one path
    // and replaces the archive of the load before; the debug file's name is derived from it too.
    std::string path = dir.file("a.big");

    // False means the identifier was refused; a malformed archive leaves by an exception instead.
    bool load(const Hw1Writer& w, Loaded& out) {
        w.writeTo(path);
        return ReadHw1Archive(out.events, out.catalogue, out.events.Tree, path);
    }
    // A load with the debug file on and separator as the user's decimal separator.
    bool loadWithDebug(const Hw1Writer& w, Loaded& out, const std::string& separator) {
        out.events.DebugToFile = true;
        // The override is state outside this object, so it is cleared again before returning;
        // otherwise later tests would print CRCs with this separator.
        platform::setDecimalSeparatorOverride(separator);
        const bool loaded = load(w, out);
        platform::setDecimalSeparatorOverride(std::nullopt);
        return loaded;
    }
};

// Entries with a name only: sizes and CRC stay 0, and the names lie back to back after the
// records. With three records the first name starts at 15 + 3 * 32 = 111.
Hw1Writer withNames(std::initializer_list<std::string> names) {
    Hw1Writer w;
    for (const std::string& n : names) w.add(n);
    return w;
}

}  // namespace

TEST(Hw1Format, UnscramblesWithTheChainFrom0xD5) {
    // 0x61 ^ 0xD5 = 0xB4; then each stored byte is the character XOR the one before.
    EXPECT_EQ(UnscrambleHw1Name("\xB4\x03"), "ab");
    EXPECT_EQ(UnscrambleHw1Name(""), "");
    // A zero byte is a character like any other.
    EXPECT_EQ(UnscrambleHw1Name(std::string("\xB4\x61\x62", 3)), std::string("a\0b", 3));
    // Bytes above 0x7F must survive the round trip, so neither direction may depend on whether
    // char is signed.
    const std::string name = "data\\ships\\\xE9t\xE9.tga";
    EXPECT_EQ(UnscrambleHw1Name(scrambleHw1Name(name)), name);
}

// The value is divided by 10000 and trailing zeros go, along with the separator when no decimals
// are left: 1234500 gives 123.45 and 10000 gives 1. The extremes need all 19 digits, more than a
// double holds, and the magnitude of LLONG_MIN does not fit a signed 64-bit integer.
TEST(Hw1Format, PrintsCrcAsTenThousandthsExactly) {
    const struct {
        std::int64_t Value;
        const char* Separator;
        const char* Printed;
    } cases[] = {
        {0, ".", "0"},
        {125, ".", "0.0125"},
        {-5, ".", "-0.0005"},
        {1, ".", "0.0001"},
        {10000, ".", "1"},
        {-10000, ".", "-1"},
        {-9999, ".", "-0.9999"},
        {15000, ".", "1.5"},
        {1234567, ".", "123.4567"},
        {1234500, ".", "123.45"},
        {-1230000, ".", "-123"},
        {125, ",", "0,0125"},
        {LLONG_MAX, ".", "922337203685477.5807"},
        {LLONG_MIN, ".", "-922337203685477.5808"},
        {LLONG_MIN + 8, ",", "-922337203685477,58"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatHw1Crc(c.Value, c.Separator), c.Printed) << c.Value;
}

TEST(Hw1Format, CrcIsTheSignedLittleEndianValueOfItsBytes) {
    Hw1Record r;
    r.Crc = {0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(r.crcValue(), -5);
    // The last byte is the highest: 0x01 there counts 2^56, and 0x7D in front adds 125.
    r.Crc = {0x7D, 0, 0, 0, 0, 0, 0, 0x01};
    EXPECT_EQ(r.crcValue(), (std::int64_t(1) << 56) + 125);
}

// The root shows the last part of the path. What separates the parts depends on the platform:
// Windows takes both slashes, elsewhere a backslash belongs to the name.
TEST(Hw1Reader, RootTextIsTheArchiveFileName) {
#ifdef _WIN32
    EXPECT_EQ(Hw1RootText("C:\\g\\a.big"), "a.big");
    EXPECT_EQ(Hw1RootText("C:/g/a.big"), "a.big");
#else
    EXPECT_EQ(Hw1RootText("/g/a.big"), "a.big");
    EXPECT_EQ(Hw1RootText("/g/x\\y.big"), "x\\y.big");  // "\" is a file name character here
#endif
    EXPECT_EQ(Hw1RootText("a.big"), "a.big");
}

// Names in record order and the tree they give, as "key|parent key|text" lines.
struct TreeCase {
    // Also used as the test's name suffix, so it must be unique and made of letters and digits.
    const char* Title;
    Lines Names;
    Lines Tree;  // without the root line
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TreeCase; without it, failures would show the case as raw bytes.
void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.Title; }

class Hw1Tree : public Hw1ReaderTest, public ::testing::WithParamInterface<TreeCase> {};

TEST_P(Hw1Tree, BuildsNodesFromTheNames) {
    Hw1Writer w;
    for (const std::string& n : GetParam().Names) w.add(n);
    Loaded l;
    ASSERT_TRUE(load(w, l));
    Lines expected{"Root||a.big"};
    expected.insert(expected.end(), GetParam().Tree.begin(), GetParam().Tree.end());
    EXPECT_EQ(l.events.treeLines(), expected);
    // The catalogue keeps every name, even one that gets no node: "a", "a", "b" gives three names
    // but only two nodes below the root.
    EXPECT_EQ(l.catalogue.Names, GetParam().Names);
}

// Keys are full paths, and the first node to take a key keeps it. So "d\e\z" after "d\y" adds only
// "d\e" and the leaf, a file "d" after the folder "d" adds nothing, and "f\g\h" hangs its folder
// below the file node "f". An entry called "Root" meets the root's own key and is left out, while
// "Root\x" lands directly below the root.
INSTANTIATE_TEST_SUITE_P(
    Cases, Hw1Tree,
    ::testing::Values(
        TreeCase{"Nested", {"x", "d\\y", "d\\e\\z"},
                 {"x|Root|x", "d|Root|d", "d\\y|d|y", "d\\e|d|e", "d\\e\\z|d\\e|z"}},
        TreeCase{"NeverSorted", {"b", "a"}, {"b|Root|b", "a|Root|a"}},
        TreeCase{"TrailingBackslash", {"d\\"}, {"d|Root|d", "d\\|d|"}},
        TreeCase{"EmptyName", {""}, {"|Root|"}},
        TreeCase{"LeadingBackslash", {"\\x"}, {"|Root|", "\\x||x"}},
        TreeCase{"SharedDirectoryOnce", {"d\\x", "d\\y"}, {"d|Root|d", "d\\x|d|x", "d\\y|d|y"}},
        TreeCase{"RepeatedNameLeftOut", {"a", "a", "b"}, {"a|Root|a", "b|Root|b"}},
        TreeCase{"FileNamedLikeDirectoryLeftOut", {"d\\x", "d"}, {"d|Root|d", "d\\x|d|x"}},
        TreeCase{"DirectoryUnderEarlierFile", {"f", "f\\g\\h"}, {"f|Root|f", "f\\g|f|g", "f\\g\\h|f\\g|h"}},
        TreeCase{"ForwardSlashIsACharacter", {"a/b"}, {"a/b|Root|a/b"}},
        TreeCase{"ZeroByteKept", {std::string("a\0b", 3)}, {std::string("a\0b|Root|a\0b", 12)}},
        TreeCase{"NameCalledRoot", {"Root", "Root\\x"}, {"Root\\x|Root|x"}}),
    [](const auto& info) { return std::string(info.param.Title); });

TEST_F(Hw1ReaderTest, ReportsHeaderAndFinishesTheWindowState) {
    Hw1Writer w = withNames({"x", "d\\y", "d\\e\\z"});
    w.SortFlag = -7;
    Loaded l;
    l.events.StatusText = "old";
    ASSERT_TRUE(load(w, l));
    EXPECT_EQ(l.events.Log, (Lines{"Identifier=RBF", "Version=1.23", "Records=3", "Sort Flag=-7", ""}));
    EXPECT_EQ(l.events.StatusText, platform::pathToAnsi(path));
    // Progress ends at the index of the last record, 2 of 3, not at the count.
    EXPECT_EQ(l.events.Progress, (ViewerProgress{2, 3}));
    EXPECT_TRUE(l.events.Messages.empty());
    // Nodes count from 1, and node 1 is the root, the only one left expanded.
    for (int i = 1; i <= l.events.Tree.count(); ++i)
        EXPECT_EQ(l.events.Tree.node(i).Expanded, i == 1) << l.events.Tree.node(i).Key;
    EXPECT_EQ(l.catalogue.LeafNames, (Lines{"x", "y", "z"}));
    EXPECT_FALSE(platform::fileExists(path + ".debug.txt"));
}

TEST_F(Hw1ReaderTest, WritesTheCatalogueToTheDebugFile) {
    Hw1Writer w = withNames({"d\\x", "d\\e\\y", "top"});
    w.Entries[0].Crc = 125;
    w.Entries[0].ComprSize = 10;
    w.Entries[0].UncomprSize = 20;
    w.Entries[1].Crc = -5;
    w.Entries[1].ComprSize = -1;
    w.Entries[2].Crc = 30000;
    Loaded l;
    ASSERT_TRUE(loadWithDebug(w, l, "."));
    // Offsets follow from the name lengths: 111, then 111 + 3 = 114, then 114 + 5 = 119. The CRC
    // 125 prints as 0.0125. In the last block the pair is record and folder level, so "d\e\y"
    // gives 1:1 for "d" and 1:2 for "d\e", while "top" has no folder and no line.
    EXPECT_EQ(debugLines(path), (Lines{
                                    "CRC              \tName Sz\tCompr  \tUncompr\tOffset",
                                    "0.0125\t3\t10\t20\t111",
                                    "-0.0005\t5\t-1\t0\t114",
                                    "3\t3\t0\t0\t119",
                                    "",
                                    "0: d\\x",
                                    "1: d\\e\\y",
                                    "2: top",
                                    "sJustDirectory(0:1): d\\ | sDirectory: d | sCurrentDirectory: d",
                                    "sJustDirectory(1:1): d\\e\\ | sDirectory: d | sCurrentDirectory: d",
                                    "sJustDirectory(1:2): d\\e\\ | sDirectory: d\\e | sCurrentDirectory: e",
                                }));
    // Only the header lines reach the log; the catalogue listing goes to the debug file alone.
    EXPECT_EQ(l.events.Log.size(), 5u);
}

TEST_F(Hw1ReaderTest, CrcUsesTheUsersDecimalSeparator) {
    Hw1Writer w = withNames({"a"});
    w.Entries[0].Crc = 15000;
    Loaded l;
    ASSERT_TRUE(loadWithDebug(w, l, ","));
    EXPECT_EQ(debugLines(path).at(1), "1,5\t1\t0\t0\t47");
}

TEST_F(Hw1ReaderTest, NamesMayLieAnywhereInTheFileAndBeEmpty) {
    Hw1Writer w = withNames({"", "", ""});
    w.Entries[0].Offset = 0;  // the header's "RBF", unscrambled
    w.Entries[0].NameSize = 3;
    w.Entries[1].NameSize = -4;  // no byte read
    w.Entries[1].Offset = 0;
    w.Entries[2].NameSize = 0;
    // With three empty names the file is 111 bytes long. A position equal to that length is
    // accepted, since no byte is read there.
    w.Entries[2].Offset = 15 + 32 * 3;  // the end of the file
    Loaded l;
    ASSERT_TRUE(load(w, l));
    // The header bytes run through the same chain: 'R' is 0x52 ^ 0xD5 = 0x87, 'B' is 0x42 ^ 0x87 =
    // 0xC5 and 'F' is 0x46 ^ 0xC5 = 0x83.
    EXPECT_EQ(l.catalogue.Names, (Lines{UnscrambleHw1Name("RBF"), "", ""}));
}

TEST_F(Hw1ReaderTest, MoreRecordsThanA16BitCount) {
    Hw1Writer w;
    // 40000 is past 32767, the largest signed 16-bit value. The nodes are the root, the folder "d"
    // and one leaf per record, 40002 in all.
    for (int i = 0; i < 40000; ++i) w.add("d\\f" + std::to_string(i));
    Loaded l;
    ASSERT_TRUE(load(w, l));
    EXPECT_EQ(l.events.Tree.count(), 40002);
    EXPECT_EQ(l.events.Tree.node(40002).Key, "d\\f39999");
}

TEST_F(Hw1ReaderTest, SecondLoadKeepsNothingOfTheFirst) {
    Loaded l;
    l.events.DebugToFile = true;
    ASSERT_TRUE(load(withNames({"a", "d\\b"}), l));
    const Lines tree = l.events.treeLines();
    const Lines log = l.events.Log;
    const Lines debug = debugLines(path);
    // The same file again into the same objects: tree, log and debug file must come out equal, not
    // doubled.
    ASSERT_TRUE(ReadHw1Archive(l.events, l.catalogue, l.events.Tree, path));
    EXPECT_EQ(l.events.treeLines(), tree);
    EXPECT_EQ(l.events.Log, log);
    EXPECT_EQ(debugLines(path), debug);
    ASSERT_TRUE(load(withNames({"z"}), l));
    EXPECT_EQ(l.events.treeLines(), (Lines{"Root||a.big", "z|Root|z"}));
    EXPECT_EQ(l.catalogue.Names, Lines{"z"});
    EXPECT_EQ(l.catalogue.Entries.size(), 1u);
}

TEST_F(Hw1ReaderTest, RejectsAWrongIdentifier) {
    Loaded l;
    l.events.DebugToFile = true;
    l.events.StatusText = "old";
    ASSERT_TRUE(load(withNames({"keep"}), l));
    // The good load has put the archive's path here, so the marker is set again to show that the
    // refused load leaves the text alone.
    l.events.StatusText = "old";
    Hw1Writer bad = withNames({"x"});
    bad.Signature = "rbf1.23";
    EXPECT_FALSE(load(bad, l));
    EXPECT_EQ(l.events.Messages, Lines{"Invalid Archive File"});
    EXPECT_TRUE(l.events.Log.empty());
    EXPECT_EQ(l.events.Tree.count(), 0);
    EXPECT_EQ(l.events.Progress, (ViewerProgress{0, 1}));
    EXPECT_EQ(l.events.StatusText, "old");
    // The header is already stored when the identifier is refused, but the names are not touched
    // yet, so the catalogue holds the new header beside the old names.
    EXPECT_EQ(l.catalogue.Header.Identifier, "rbf");
    EXPECT_EQ(l.catalogue.Names, Lines{"keep"});
    EXPECT_TRUE(platform::fileExists(path + ".debug.txt"));
    // The first load filled this file; the refused one has emptied it.
    EXPECT_EQ(readFileBytes(path + ".debug.txt"), "");
}

// Malformed archives: each ends the load before the tree, quietly.
struct BadCase {
    const char* Title;
    // A function, so the bytes are built when the test runs, not when the cases are registered.
    std::function<std::string()> Bytes;
    // 5 once the header has been read and logged, 0 when the file is too short to hold one.
    std::size_t LogLines;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.Title; }

class Hw1BadInput : public Hw1ReaderTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(Hw1BadInput, EndsTheLoadBeforeTheTree) {
    writeFileBytes(path, GetParam().Bytes());
    Loaded l;
    l.events.DebugToFile = true;
    l.events.StatusText = "old";
    EXPECT_THROW(ReadHw1Archive(l.events, l.catalogue, l.events.Tree, path), platform::ArchiveError);
    EXPECT_EQ(l.events.Log.size(), GetParam().LogLines);
    EXPECT_EQ(l.events.Tree.count(), 0);
    EXPECT_TRUE(l.events.Messages.empty());
    EXPECT_NE(l.events.StatusText, platform::pathToAnsi(path));  // the final status text is not set
    EXPECT_TRUE(platform::fileExists(path + ".debug.txt"));
}

namespace {

// Takes the writer by value, so a change made for one case never reaches the shared kTwo.
std::string with(Hw1Writer w, const std::function<void(Hw1Writer&)>& change) {
    change(w);
    return w.build();
}

const Hw1Writer kTwo = withNames({"d\\x", "y"});

}  // namespace

// kTwo builds 15 + 2 * 32 + 4 = 83 bytes. TruncatedCatalogue keeps 78, one short of the second
// record's end at 79, and TruncatedName keeps 82, losing the last name's only byte. In the nesting
// case each backslash ends a folder whose key repeats the path so far, so a file of 32814 bytes
// would ask for keys of some 537 million characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, Hw1BadInput,
    ::testing::Values(
        BadCase{"RecordCountZero", [] { return Hw1Writer{}.build(); }, 5},
        BadCase{"RecordCountNegative", [] { return with(kTwo, [](Hw1Writer& w) { w.Records = -1; }); }, 5},
        BadCase{"ShortHeader", [] { return std::string("RBF1.23\x01\0\0", 10); }, 0},
        BadCase{"RecordCountBeyondTheFile", [] { return with(kTwo, [](Hw1Writer& w) { w.Records = 0x7FFFFFFF; }); },
                5},
        BadCase{"TruncatedCatalogue", [] { return kTwo.build().substr(0, 15 + 32 + 31); }, 5},
        BadCase{"TruncatedName", [] { return kTwo.build().substr(0, kTwo.build().size() - 1); }, 5},
        BadCase{"NameSizeBeyondTheFile",
                [] { return with(kTwo, [](Hw1Writer& w) { w.Entries[1].NameSize = 0x7FFFFFFF; }); }, 5},
        BadCase{"NegativeNamePosition", [] { return with(kTwo, [](Hw1Writer& w) { w.Entries[1].Offset = -1; }); }, 5},
        BadCase{"NegativePositionOfAnEmptyName",
                [] {
                    return with(kTwo, [](Hw1Writer& w) {
                        // The position is checked even though an empty name reads nothing from it.
                        w.Entries[0].Offset = INT_MIN;
                        w.Entries[0].NameSize = 0;
                    });
                },
                5},
        BadCase{"NamePositionPastTheEnd",
                [] { return with(kTwo, [](Hw1Writer& w) { w.Entries[0].Offset = 0x7FFFFFF0; }); }, 5},
        BadCase{"NamesLargerThanTheFile",
                [] {
                    // Each name fits, but together they claim far more bytes than exist.
                    Hw1Writer w;
                    // The file is 15 + 32 * 8 = 271 bytes, and each name claims all of them from
                    // position 0. One such name passes a check on its own, but the eight add up to
                    // 2168 bytes, so only a check on the sum catches them.
                    for (int i = 0; i < 8; ++i) {
                        w.add("").Offset = 0;
                        w.Entries.back().NameSize = 15 + 32 * 8;
                    }
                    return w.build();
                },
                5},
        BadCase{"NestingBeyondWhatTheFileJustifies",
                [] { return withNames({std::string(32767, '\\')}).build(); }, 5}),
    [](const auto& info) { return std::string(info.param.Title); });

TEST_F(Hw1ReaderTest, RecordCountZeroClosesTheDebugFileWithTheHeaderOnly) {
    Loaded l;
    l.events.DebugToFile = true;
    Hw1Writer{}.writeTo(path);
    EXPECT_THROW(ReadHw1Archive(l.events, l.catalogue, l.events.Tree, path), platform::ArchiveError);
    EXPECT_EQ(l.events.Log, (Lines{"Identifier=RBF", "Version=1.23", "Records=0", "Sort Flag=0", ""}));
    // The header lines go to the log, not here. The debug file is created but stays empty, because
    // its first line is the column heading of a listing that no record starts.
    EXPECT_EQ(readFileBytes(path + ".debug.txt"), "");
}

TEST_F(Hw1ReaderTest, SgaThenHw1LeavesTheSgaCatalogueAsItWas) {
    SgaWriter sga;
    sga.Directories[0].NextFile = 1;
    sga.addStored("a.txt", "hello");
    sga.writeTo(dir.file("a.sga"));
    RecordingEvents events;
    SgaCatalogue sgaCatalogue;
    ASSERT_TRUE(ReadSgaArchive(events, sgaCatalogue, events.Tree, dir.file("a.sga")));
    withNames({"x"}).writeTo(path);
    Hw1Catalogue hw1;
    // Shares events and tree with the SGA load but has its own catalogue, so the first listing's
    // data must outlive the second load.
    ASSERT_TRUE(ReadHw1Archive(events, hw1, events.Tree, path));
    EXPECT_EQ(sgaCatalogue.FileNames, Lines{"a.txt"});  // the SGA record is left as it was
}

// Entry data after each name (the name, a NUL, the stored bytes) and the Tail's
// timestamp and compression flag change nothing in the listing.
TEST_F(Hw1ReaderTest, EntryDataAfterTheNamesLeavesTheListingAsItWas) {
    Hw1Writer w;
    w.addStored("readme.txt", "hello", 0x01020304);
    w.addCompressed("d\\e\\sky.bin", std::string(5000, 's') + "end", 0x7FFFFFFF);
    w.addStored("d\\empty", "");
    Loaded l;
    ASSERT_TRUE(load(w, l));
    EXPECT_EQ(l.catalogue.Names, (std::vector<std::string>{"readme.txt", "d\\e\\sky.bin", "d\\empty"}));
    EXPECT_EQ(l.events.treeLines(), (std::vector<std::string>{"Root||a.big", "readme.txt|Root|readme.txt", "d|Root|d",
                                                             "d\\e|d|e", "d\\e\\sky.bin|d\\e|sky.bin",
                                                             "d\\empty|d|empty"}));
    const std::string bytes = readFileBytes(path);
    const struct {
        std::string data;  // as stored
        std::int32_t size;
        // The timestamp as four little-endian bytes, then the compression flag in four more:
        // 0x01020304 is stored as 4, 3, 2, 1.
        std::array<unsigned char, 8> tail;
    } expected[] = {
        {"hello", 5, {4, 3, 2, 1, 0, 0, 0, 0}},
        {*w.Entries[1].Data, 5003, {0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0}},
        {"", 0, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // The 5000 equal bytes need about 295 copies of 17 bits, some 627 bytes, which leaves room
    // below 700 for the literals and the end mark. The bound shows that the entry really is stored
    // compressed.
    ASSERT_LT(w.Entries[1].Data->size(), 700u);  // at best 17 bytes for 17 bits
    for (std::size_t i = 0; i < 3; ++i) {
        const Hw1Record& r = l.catalogue.Entries[i];
        EXPECT_EQ(r.ComprSize, static_cast<std::int32_t>(expected[i].data.size())) << i;
        EXPECT_EQ(r.UncomprSize, expected[i].size) << i;
        EXPECT_EQ(r.Tail, expected[i].tail) << i;
        const std::size_t name = static_cast<std::size_t>(r.Offset);
        EXPECT_EQ(bytes.substr(name, r.NameSize), scrambleHw1Name(l.catalogue.Names[i])) << i;
        // The archive holds the data right after the name's NUL, so the reader's Offset and
        // NameSize are enough to find it.
        EXPECT_EQ(bytes.substr(name + r.NameSize, 1 + expected[i].data.size()), '\0' + expected[i].data) << i;
    }
    // The last entry has no data, so its NUL is the final byte of the file.
    EXPECT_EQ(static_cast<std::size_t>(l.catalogue.Entries[2].Offset + l.catalogue.Entries[2].NameSize + 1),
              bytes.size());
}
