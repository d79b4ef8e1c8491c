/*
 * Writes small archives to disk, has ReadSgaArchive load them and compares what comes back. An
 * SgaWriter describes the archive, a TempDir holds the file, and the load fills an SgaCatalogue
 * while it reports log lines, status, messages, debug lines and tree nodes to a RecordingEvents. A
 * load ends in one of three ways, and the tests keep them apart: true, false with one message when
 * the identifier does not match, or an exception when something after the identifier is damaged.
 * Most tests start from exampleArchive and change a few fields, so their expected numbers follow
 * from its three directories and four files.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>

#include "errors.h"
#include "recording_events.h"
#include "sga_reader.h"
#include "sga_writer.h"
#include "temp_dir.h"

namespace {

// Cuts at each CR LF and keeps empty lines, so "a\r\n\r\nb\r\n" gives "a", "" and "b". Text after
// the last CR LF fails the running test and is left out of the result.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "line without CR LF";
        if (end == std::string::npos) break;
        out.push_back(text.substr(start, end - start));
        // Steps over both characters of the line end. After a final CR LF start equals the text
        // size, so the loop ends without adding an empty last line.
        start = end + 2;
    }
    return out;
}

// The example archive: root with files 0 and 1 and subdirectory art; art with
// subdirectory art\fx and file 2; art\fx with file 3.
SgaWriter exampleArchive() {
    SgaWriter w;
    // The fields are name, first and next subdirectory, first and next file, and name offset. The
    // ranges are half open: the root's 1, 2 holds directory 1 alone and its 0, 2 holds files 0 and
    // 1, while the 3, 3 of art\fx is empty.
    w.Directories = {{"", 1, 2, 0, 2, 0}, {"art", 2, 3, 2, 3, 0}, {"art\\fx", 3, 3, 3, 4, 0}};
    w.addStored("root0.txt", "zero");
    w.addStored("root1.txt", "one");
    // The one entry whose stored size differs from its 300 unpacked bytes, so a mix-up of the two
    // size fields shows in the tests.
    w.addCompressed("two.txt", std::string(300, 'x'));
    w.addStored("three.txt", "three");
    return w;
}

// Belongs to the caller and is filled by reference, so what was reported before an exception can
// still be examined after it.
struct Loaded {
    RecordingEvents events;
    SgaCatalogue catalogue;
    bool ok = false;
};

// Writes the archive and reads it back from the same path. An exception from the reader passes
// through and skips the assignment, which leaves ok as it was, false in a new Loaded.
void load(Loaded& l, const SgaWriter& w, TempDir& dir, const std::string& name = "a.sga") {
    w.writeTo(dir.file(name));
    l.ok = ReadSgaArchive(l.events, l.catalogue, l.events.Tree, dir.file(name));
}

}  // namespace

TEST(SgaReader, LogsTwentyOneLinesForOneToc) {
    TempDir dir;
    SgaWriter w = exampleArchive();
    // The values from here on are arbitrary and differ from one another, so a swapped pair of log
    // lines would show. The load must still succeed although the offsets point nowhere useful: the
    // tables are read one after another, not looked up through these offsets.
    w.Version = -7;
    // The NUL sits inside the text on purpose. The log must show "Archive", so NULs are dropped
    // and the text is not cut at the first one; the alias "Da\0ta" below checks the same.
    w.ArchiveType = std::string("Arch\0ive", 8);
    w.DataHeaderSize = 99;
    w.DataOffset = 4000;
    w.TocOffset = 1;
    w.DirectoryOffset = 2;
    w.FileOffset = 3;
    w.ItemsOffset = 4;
    w.NumItems = 5;
    w.Tocs[0] = {std::string("Da\0ta", 5), "data", 0, 3, 0, 4, 6};
    Loaded l;
    load(l, w, dir);
    ASSERT_TRUE(l.ok);
    const std::vector<std::string> expected = {
        "Identifier=_ARCHIVE", "Version=-7", "", "Archive Type=Archive", "Data Header Size=99", "Data Offset=4000", "",
        "TOC Offset=1", "Num TOCs=1", "Directory Offset=2", "Num Directories=3", "File Offset=3", "Num Files=4",
        "Items Offset=4", "Num Items=5", "",
        "TOC Alias=Data", "TOC Start Name=data", "TOC Start Dir=0, End Dir=3, Start File=0, End File=4",
        "TOC Folder Offset=6", ""};
    EXPECT_EQ(l.events.Log, expected);
    // The catalogue keeps the field at its full 128 characters, NULs included; the shortening
    // applies to the logged text.
    EXPECT_EQ(l.catalogue.FileHeader.ArchiveType.size(), 128u);
    // TOCs are counted from 1 in the catalogue, so the first one written, Tocs[0] of the writer,
    // is found at index 1.
    EXPECT_EQ(l.catalogue.Tocs.at(1).Alias, "Data");
}

TEST(SgaReader, EveryFurtherTocAddsFiveLines) {
    TempDir dir;
    SgaWriter w = exampleArchive();
    w.Tocs.push_back({"Second", "second", 1, 2, 3, 4, 5});
    Loaded l;
    load(l, w, dir);
    ASSERT_TRUE(l.ok);
    // 16 header lines and 5 for each TOC: 16 + 2 * 5 = 26. The second TOC therefore starts at
    // index 21, and its ranges are the third of its lines, index 23.
    ASSERT_EQ(l.events.Log.size(), 26u);
    EXPECT_EQ(l.events.Log[21], "TOC Alias=Second");
    EXPECT_EQ(l.events.Log[23], "TOC Start Dir=1, End Dir=2, Start File=3, End File=4");
}

TEST(SgaReader, BuildsTheExampleTreeAndPaths) {
    TempDir dir;
    Loaded l;
    load(l, exampleArchive(), dir);
    ASSERT_TRUE(l.ok);
    // Each line is key, parent key and text. Directory i has the key n(i-1), so the root is n-1
    // and art, directory 1, is n0. A file's key is its directory's key, a backslash, f and the
    // file index. Directories come first, then files.
    const std::vector<std::string> expected = {
        "n-1||Data", "n0|n-1|art", "n1|n0|fx", "n-1\\f0|n-1|root0.txt", "n-1\\f1|n-1|root1.txt",
        "n0\\f2|n0|two.txt", "n1\\f3|n1|three.txt"};
    EXPECT_EQ(l.events.treeLines(), expected);
    // The root has no entry here, so directory i has its path at index i - 1, the same shift as in
    // the node keys.
    EXPECT_EQ(l.catalogue.DirectoryPaths, (std::vector<std::string>{"art", "art\\fx"}));
    EXPECT_EQ(l.catalogue.Files[0].Path, "root0.txt");
    EXPECT_EQ(l.catalogue.Files[2].Path, "art\\two.txt");
    EXPECT_EQ(l.catalogue.Files[3].Path, "art\\fx\\three.txt");
    // Tree nodes are counted from 1, and node 1 is the root, the one node that is opened.
    EXPECT_TRUE(l.events.Tree.node(1).Expanded);
    for (int i = 2; i <= l.events.Tree.count(); ++i) EXPECT_FALSE(l.events.Tree.node(i).Expanded);
    EXPECT_EQ(l.events.Tree.selected(), 0);  // the window selects, not the reader
    EXPECT_EQ(l.events.StatusText, dir.file("a.sga"));
    EXPECT_EQ(l.events.Progress, (ViewerProgress{0, 1}));
}

TEST(SgaReader, WritesEveryDebugLineInOrder) {
    TempDir dir;
    SgaWriter w = exampleArchive();
    // Name offsets are recorded and printed but do not steer the reading: with 7 and -3 in place,
    // the names must still come out in table order.
    w.Directories[1].NameOffset = 7;
    w.Files[2].NameOffset = -3;
    Loaded l;
    l.events.DebugToFile = true;
    load(l, w, dir);
    ASSERT_TRUE(l.ok);
    const auto& f = l.catalogue.Files;
    // Builds the row from the loaded catalogue, which alone would hide a wrongly read field. The
    // checks at the end of the test therefore compare file 2 with values known from the writer.
    auto row = [&](int j) {
        return std::to_string(j) + "\t" + std::to_string(f[j].NameOffset) + "\t" + std::to_string(f[j].EntryOffset) +
               "\t" + std::to_string(f[j].CompressedSize) + "\t" + std::to_string(f[j].UncompressedSize);
    };
    // The order is the column titles, a row for each directory, a row for each file, a numbered
    // path and a node key for each directory below the root, the numbered file names, and last the
    // full file paths.
    const std::vector<std::string> expected = {
        "ID\tOff\t1stDir\tNxtDir\t1stFil\tNxtFil",
        "0\t0\t1\t2\t0\t2",
        "1\t7\t2\t3\t2\t3",
        "2\t0\t3\t3\t3\t4",
        row(0), row(1), row(2), row(3),
        "1: art", "n0",
        "2: art\\fx", "n1",
        "1: root0.txt", "2: root1.txt", "3: two.txt", "4: three.txt",
        "root0.txt", "root1.txt", "art\\two.txt", "art\\fx\\three.txt"};
    EXPECT_EQ(splitLines(readFileBytes(dir.file("a.sga.debug.txt"))), expected);
    EXPECT_EQ(l.events.DebugLines, expected);  // the observer is told of each line written
    EXPECT_EQ(f[2].NameOffset, -3);
    // Entry data lies end to end: "zero" takes 4 bytes and "one" takes 3, so the third file starts
    // at 7.
    EXPECT_EQ(f[2].EntryOffset, 7);
    EXPECT_EQ(f[2].CompressedSize, static_cast<int>(w.Files[2].Stored.size()));
}

TEST(SgaReader, DebugFileHoldsOnlyTheLatestLoad) {
    TempDir dir;
    SgaWriter w = exampleArchive();
    w.writeTo(dir.file("a.sga"));
    // Far longer than the debug output of the example, so a load that wrote over the start without
    // emptying the file would leave a tail of z behind.
    writeFileBytes(dir.file("a.sga.debug.txt"), std::string(100000, 'z'));
    RecordingEvents events;
    SgaCatalogue cat;
    events.DebugToFile = true;
    ASSERT_TRUE(ReadSgaArchive(events, cat, events.Tree, dir.file("a.sga")));
    const std::string first = readFileBytes(dir.file("a.sga.debug.txt"));
    ASSERT_TRUE(ReadSgaArchive(events, cat, events.Tree, dir.file("a.sga")));
    // An equal result after a second load with the same objects shows that the file is replaced
    // and not appended to.
    EXPECT_EQ(readFileBytes(dir.file("a.sga.debug.txt")), first);
    EXPECT_EQ(first.substr(0, 3), "ID\t");

    // Off: no file is created or deleted.
    events.DebugToFile = false;
    // A name without an extension: ".debug.txt" is added to the whole file name and replaces no
    // part of it.
    w.writeTo(dir.file("archive"));
    ASSERT_TRUE(ReadSgaArchive(events, cat, events.Tree, dir.file("archive")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("archive.debug.txt")));
    events.DebugToFile = true;
    ASSERT_TRUE(ReadSgaArchive(events, cat, events.Tree, dir.file("archive")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("archive.debug.txt")));
}

TEST(SgaReader, RejectsAnythingWithoutTheIdentifier) {
    // The match is exact: "_archive" differs in case alone and "_ARCHIVF" in its last letter
    // alone.
    for (std::string id : {"_archive", "RBF1.23x", "_ARCHIVF", ""}) {
        TempDir dir;
        SgaWriter w = exampleArchive();
        w.Identifier = id;
        Loaded l;
        // Leftovers of an earlier load, to tell what a rejected file clears from what it keeps.
        // The log and the tree are emptied, while the status text and the catalogue stay.
        l.events.Log = {"old line"};
        l.events.Tree.addTopLevel("old", "old");
        l.events.StatusText = "old status";
        l.events.DebugToFile = true;
        l.catalogue.DirectoryPaths = {"kept"};
        load(l, w, dir);
        EXPECT_FALSE(l.ok) << id;
        EXPECT_EQ(l.events.Messages, std::vector<std::string>{"Invalid Archive File"});
        EXPECT_TRUE(l.events.Log.empty());
        EXPECT_EQ(l.events.Tree.count(), 0);
        EXPECT_EQ(l.events.StatusText, "old status");
        EXPECT_EQ(l.catalogue.DirectoryPaths, std::vector<std::string>{"kept"});
        // The debug file is created although the archive is turned down, and it holds nothing, so
        // no debug line is written before the identifier has been accepted.
        EXPECT_EQ(readFileBytes(dir.file("a.sga.debug.txt")), "");
        EXPECT_TRUE(std::filesystem::exists(dir.file("a.sga.debug.txt")));
    }
}

TEST(SgaReader, TinyFilesAreRejectedNotRead) {
    TempDir dir;
    // All are shorter than the 8 characters of the identifier. They count as a wrong identifier,
    // with a false result and one message, and not as a truncated archive, which would throw.
    for (std::string bytes : {std::string(), std::string("_ARC"), std::string("RBF1.2")}) {
        writeFileBytes(dir.file("t"), bytes);
        RecordingEvents events;
        SgaCatalogue cat;
        EXPECT_FALSE(ReadSgaArchive(events, cat, events.Tree, dir.file("t")));
        EXPECT_EQ(events.Messages.size(), 1u);
    }
}

TEST(SgaReader, SecondTocRootTakesTheSecondAlias) {
    TempDir dir;
    SgaWriter w;
    w.Tocs = {{"Data", "data"}, {"Attrib", "attrib"}};
    // 0 root of TOC 1, 1 art, 2 art\fx, 3 root of TOC 2, 4 and 5 below it
    w.Directories = {{"", 1, 2, 0, 0}, {"art", 2, 3, 0, 0}, {"art\\fx", 3, 3, 0, 0},
                     {"", 4, 5, 0, 1}, {"ships", 5, 6, 1, 2}, {"ships\\big", 6, 6, 2, 2}};
    w.addStored("a.txt", "a");
    w.addStored("b.txt", "b");
    Loaded l;
    load(l, w, dir);
    ASSERT_TRUE(l.ok);
    // Paths below the first root omit its alias, while paths below the second begin with "Attrib".
    EXPECT_EQ(l.catalogue.DirectoryPaths,
              (std::vector<std::string>{"art", "art\\fx", "Attrib", "Attrib\\ships", "Attrib\\ships\\big"}));
    EXPECT_EQ(l.catalogue.Files[0].Path, "Attrib\\a.txt");
    EXPECT_EQ(l.catalogue.Files[1].Path, "Attrib\\ships\\b.txt");
    const std::vector<std::string> tree = {
        "n-1||Data", "n0|n-1|art", "n1|n0|fx", "n2|n-1|Attrib", "n3|n2|ships", "n4|n3|big",
        "n2\\f0|n2|a.txt", "n3\\f1|n3|b.txt"};
    EXPECT_EQ(l.events.treeLines(), tree);
}

TEST(SgaReader, CornerCatalogues) {
    struct Case {
        const char* name;
        SgaWriter writer;
        // An empty list means that the load is expected to fail.
        std::vector<std::string> tree;
    };
    std::vector<Case> cases;
    {
        SgaWriter w;  // only the root, two files: the skipped byte, then the file names
        w.Directories = {{"", 1, 1, 0, 2}};
        w.addStored("x", "1");
        w.addStored("y", "2");
        cases.push_back({"root only", w, {"n-1||Data", "n-1\\f0|n-1|x", "n-1\\f1|n-1|y"}});
    }
    {
        SgaWriter w;  // no files
        w.Directories = {{"", 1, 3, 0, 0}, {"a", 3, 3, 0, 0}, {"b", 3, 3, 0, 0}};
        cases.push_back({"no files", w, {"n-1||Data", "n0|n-1|a", "n1|n-1|b"}});
    }
    {
        SgaWriter w;  // no subdirectories anywhere: whole paths below the root
        w.Directories = {{"", 1, 1, 0, 0}, {"x\\y", 1, 1, 0, 0}};
        // Nothing holds the parent path "x", so the reader falls back to n0. Here x\y is directory
        // 1 and would itself become n0, so there is no node to hang it on and the load fails.
        cases.push_back({"n0 needed before it exists", w, {}});
    }
    {
        SgaWriter w;  // a parent path that no element holds goes below n0
        w.Directories = {{"", 1, 1, 0, 0}, {"a", 1, 1, 0, 0}, {"x\\y", 1, 1, 0, 0}};
        // The same fallback with n0 present: "a" is n0, so "x\y" goes below it with the text "y".
        cases.push_back({"parent path not found goes below n0", w, {"n-1||Data", "n0|n-1|a", "n1|n0|y"}});
    }
    {
        SgaWriter w;  // "." gets no node; "art\." is an ordinary node
        // The skipped "." still uses up its number: art is directory 2 and gets the key n1, with
        // no n0 in the tree. Its empty file range matters too, since files in a directory without
        // a node make the load fail.
        w.Directories = {{"", 1, 3, 0, 0}, {".", 3, 3, 0, 0}, {"art", 3, 4, 0, 0}, {"art\\.", 4, 4, 0, 1}};
        w.addStored("f", "1");
        cases.push_back({"dot", w, {"n-1||Data", "n1|n-1|art", "n2|n1|.", "n2\\f0|n2|f"}});
    }
    {
        SgaWriter w;  // overlapping ranges, an uncovered file, an inverted subdirectory range
        // File 1 lies in 0..2 and in 1..3, so it appears below both the root and "a", under
        // different keys. "b" gets a node, but its subdirectory range 5, 3 runs backwards, so its
        // file 3 is left out. File 4 lies in no range.
        w.Directories = {{"", 1, 3, 0, 2}, {"a", 3, 3, 1, 3}, {"b", 5, 3, 3, 4}};
        for (const char* n : {"f0", "f1", "f2", "f3", "f4"}) w.addStored(n, n);
        cases.push_back({"ranges", w,
                         {"n-1||Data", "n0|n-1|a", "n1|n-1|b", "n-1\\f0|n-1|f0", "n-1\\f1|n-1|f1", "n0\\f1|n0|f1",
                          "n0\\f2|n0|f2"}});
    }
    {
        SgaWriter w;  // an alias of NULs only gives an empty root text
        w.Tocs[0].Alias = std::string(64, '\0');
        w.Directories = {{"", 1, 1, 0, 0}};
        cases.push_back({"empty alias", w, {"n-1||"}});
    }
    for (const Case& c : cases) {
        TempDir dir;
        Loaded l;
        // A failed load may throw or return false. Both become ok = false here, because these
        // cases ask for the tree and not for the way of failing.
        try {
            load(l, c.writer, dir);
        } catch (const platform::AppError&) {
            l.ok = false;
        }
        if (c.tree.empty()) {
            EXPECT_FALSE(l.ok) << c.name;
            continue;
        }
        ASSERT_TRUE(l.ok) << c.name;
        EXPECT_EQ(l.events.treeLines(), c.tree) << c.name;
    }
}

// The tree can show a file twice, but the catalogue has a single path for each file, so the order
// in which directories are handled decides which path remains.
TEST(SgaReader, RangesSetPathsAsTheLaterDirectorySays) {
    TempDir dir;
    SgaWriter w;
    w.Directories = {{"", 1, 3, 0, 2}, {"a", 3, 3, 1, 3}, {"b", 5, 3, 3, 4}};
    for (const char* n : {"f0", "f1", "f2", "f3", "f4"}) w.addStored(n, n);
    Loaded l;
    load(l, w, dir);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.catalogue.Files[1].Path, "a\\f1");  // shared: the later directory wins
    EXPECT_EQ(l.catalogue.Files[3].Path, "");      // inverted subdirectory range
    EXPECT_EQ(l.catalogue.Files[4].Path, "");      // no range covers it
}

TEST(SgaReader, LoadFailuresKeepWhatWasShownAndCloseFiles) {
    struct Case {
        const char* name;
        std::function<void(SgaWriter&)> damage;
        std::size_t logLines;  // lines shown when the load stopped
    };
    // The log length tells how far the load came: 16 lines are out before the first TOC and 21
    // after it. All cases but the first therefore stop after the TOC was logged, in the tables,
    // the names or the tree.
    const std::vector<Case> cases = {
        {"no TOC", [](SgaWriter& w) { w.NumTocs = 0; }, 16},
        {"negative directories", [](SgaWriter& w) { w.NumDirectories = -1; }, 21},
        {"negative files", [](SgaWriter& w) { w.NumFiles = -5; }, 21},
        {"empty name with one TOC", [](SgaWriter& w) { w.Directories[2].Name = ""; }, 21},
        {"files of a \".\" directory", [](SgaWriter& w) { w.Directories[1].Name = "."; }, 21},
        {"file index past the table", [](SgaWriter& w) { w.Directories[2].NextFile = 9; }, 21},
        {"negative file index", [](SgaWriter& w) { w.Directories[0].FirstFile = -2; }, 21},
        {"huge directory count", [](SgaWriter& w) { w.NumDirectories = 32767; }, 21},
        {"huge file count", [](SgaWriter& w) { w.NumFiles = 32767; }, 21},
    };
    for (const Case& c : cases) {
        TempDir dir;
        SgaWriter w = exampleArchive();
        c.damage(w);
        Loaded l;
        // Needed for the removal below: remove returns true just when the file was there, so the
        // debug file has to exist.
        l.events.DebugToFile = true;
        l.events.StatusText = "before";
        EXPECT_THROW(load(l, w, dir), platform::AppError) << c.name;
        EXPECT_EQ(l.events.Log.size(), c.logLines) << c.name;
        EXPECT_EQ(l.events.StatusText, "before") << c.name;
        // Damage is told by the exception alone; the message is kept for a wrong identifier.
        EXPECT_TRUE(l.events.Messages.empty()) << c.name;
        // Both files were closed: they can be removed at once.
        EXPECT_TRUE(std::filesystem::remove(dir.file("a.sga.debug.txt"))) << c.name;
        EXPECT_TRUE(std::filesystem::remove(dir.file("a.sga"))) << c.name;
    }
}

TEST(SgaReader, TruncationAtEveryTableBoundaryEndsTheLoad) {
    const SgaWriter w = exampleArchive();
    const std::string full = w.build();
    const std::size_t names = w.nameAreaOffset();
    // The name area starts with one skipped byte, and each name is followed by a NUL: "art" takes
    // 4, "art\fx" 7, and the files 10, 10, 8 and 10.
    const std::size_t namesEnd = names + 1 + 4 + 7 + 10 + 10 + 8 + 10;  // art, art\fx, four file names
    ASSERT_EQ(full.substr(names, 5), std::string("\0art\0", 5));
    // The file header ends at 180, the data header at 204, the TOC at 342, the directories at 342
    // + 3 * 12 = 378 and the files at 378 + 4 * 17 = 446, where the names begin. A cut exactly on
    // such an end fails as well, because the next part is missing. The cut at names + 4 leaves
    // "art" without its NUL.
    const std::vector<std::size_t> cuts = {
        100, 179, 180, 190, 203, 204, 204 + 137, 342, 342 + 12, 378 - 1, 378, 378 + 17, names - 1, names,
        names + 1, names + 3, names + 4, namesEnd - 1};
    for (std::size_t cut : cuts) {
        TempDir dir;
        writeFileBytes(dir.file("t.sga"), full.substr(0, cut));
        RecordingEvents events;
        SgaCatalogue cat;
        EXPECT_THROW(ReadSgaArchive(events, cat, events.Tree, dir.file("t.sga")), platform::ArchiveError)
            << "cut at " << cut;
        EXPECT_TRUE(events.Messages.empty()) << cut;
    }
    // The complete catalogue without the entry data still loads.
    TempDir dir;
    // Loading needs nothing beyond the last name's NUL; entry data is not touched.
    writeFileBytes(dir.file("t.sga"), full.substr(0, namesEnd));
    RecordingEvents events;
    SgaCatalogue cat;
    EXPECT_TRUE(ReadSgaArchive(events, cat, events.Tree, dir.file("t.sga")));
}

TEST(SgaReader, ALoadReplacesEveryArrayOfTheLastOne) {
    TempDir dir;
    Loaded l;
    load(l, exampleArchive(), dir);
    SgaWriter small;
    small.Directories = {{"", 1, 1, 0, 1}};
    small.addStored("only", "x");
    small.writeTo(dir.file("b.sga"));
    ASSERT_TRUE(ReadSgaArchive(l.events, l.catalogue, l.events.Tree, dir.file("b.sga")));
    // One TOC gives size 2, since index 0 is a place holder and counting starts at 1.
    EXPECT_EQ(l.catalogue.Tocs.size(), 2u);
    EXPECT_EQ(l.catalogue.Directories.size(), 1u);
    EXPECT_EQ(l.catalogue.Files.size(), 1u);
    EXPECT_TRUE(l.catalogue.DirectoryPaths.empty());
    EXPECT_EQ(l.catalogue.FileNames, std::vector<std::string>{"only"});
    // 21 and not 42: the log of the earlier load is gone, as are its tree nodes, which leaves the
    // root and one file.
    EXPECT_EQ(l.events.Log.size(), 21u);
    EXPECT_EQ(l.events.Tree.count(), 2);
}

// The data header's file table and name area offsets choose the file entries' width;
// only their distance counts, in 64-bit arithmetic.
TEST(SgaLayout, TheDataHeaderOffsetsChooseTheEntryWidth) {
    constexpr auto hw2 = SgaLayout::Homeworld2;
    constexpr auto dow = SgaLayout::DawnOfWar;
    struct Case {
        const char* name;
        std::int32_t fileOffset, itemsOffset;
        std::int16_t numFiles;
        std::optional<SgaLayout> named;
    };
    // With no files both widths give a distance of 0, and 17 wins. In the last case the true
    // distance is negative, -4294967236, but wraps to 60 = 20 * 3 in 32 bits, which would wrongly
    // pass for the 20-byte layout.
    const Case cases[] = {
        {"17 per file", 1000, 1000 + 17 * 3, 3, hw2},
        {"20 per file", 1000, 1000 + 20 * 3, 3, dow},
        {"20 per file from another base", 180 + 1000, 180 + 1000 + 20 * 3, 3, dow},
        {"20 apart for one file", 0, 20, 1, dow},
        {"17 x 20 apart: 20 files of 17, not 17 of 20", 0, 340, 20, hw2},
        {"no files, no gap", 500, 500, 0, hw2},
        {"no files, a gap of 20", 500, 520, 0, std::nullopt},
        {"one byte short", 1000, 1000 + 20 * 3 - 1, 3, std::nullopt},
        {"the wrong way round", 1000 + 20 * 3, 1000, 3, std::nullopt},
        {"zero offsets", 0, 0, 3, std::nullopt},
        {"60 apart only in 32-bit arithmetic", INT32_MAX - 10, INT32_MIN + 49, 3, std::nullopt},
    };
    for (const Case& c : cases) {
        SgaDataHeader h;
        h.FileOffset = c.fileOffset;
        h.ItemsOffset = c.itemsOffset;
        h.NumFiles = c.numFiles;
        EXPECT_EQ(SgaLayoutOfDataHeader(h), c.named) << c.name;
        // The first function admits that nothing fits; the second, used for reading, then falls
        // back to 17-byte entries.
        EXPECT_EQ(SgaLayoutToRead(h), c.named.value_or(hw2)) << c.name;
    }
}

// The example archive in both layouts: the same catalogue, tree, log and paths; the
// Dawn of War debug rows add the 32-bit flags after the name offset.
TEST(SgaReader, BothLayoutsGiveTheSameCatalogue) {
    struct Case {
        std::size_t entrySize;
        SgaLayout layout;
    };
    for (const Case c : {Case{17, SgaLayout::Homeworld2}, Case{20, SgaLayout::DawnOfWar}}) {
        TempDir dir;
        SgaWriter w = exampleArchive();
        w.EntrySize = c.entrySize;
        // The flags take one byte in a 17-byte entry and four in a 20-byte one, which is the whole
        // difference of 3. The narrow case therefore keeps just 0x78 of the value.
        w.Files[0].Flags = 0x12345678 & (c.entrySize == 20 ? 0xFFFFFFFF : 0xFF);
        w.Files[1].NameOffset = 41;
        Loaded l;
        l.events.DebugToFile = true;
        load(l, w, dir);
        ASSERT_TRUE(l.ok) << c.entrySize;
        EXPECT_EQ(l.catalogue.Layout, c.layout);
        EXPECT_EQ(l.events.Log.size(), 21u);
        // Offsets count from the end of the 180-byte file header: 24 + 138 + 36 = 198, which is
        // byte 378 of the file. The name area follows at 198 + 68 = 266 or 198 + 80 = 278.
        const std::string fileOffset = std::to_string(24 + 138 + 12 * 3);
        EXPECT_EQ(l.events.Log[11], "File Offset=" + fileOffset);
        EXPECT_EQ(l.events.Log[13], "Items Offset=" + std::to_string(24 + 138 + 12 * 3 + c.entrySize * 4));
        EXPECT_EQ(l.events.treeLines(),
                  (std::vector<std::string>{"n-1||Data", "n0|n-1|art", "n1|n0|fx", "n-1\\f0|n-1|root0.txt",
                                            "n-1\\f1|n-1|root1.txt", "n0\\f2|n0|two.txt", "n1\\f3|n1|three.txt"}));
        const std::int32_t twoSize = static_cast<std::int32_t>(w.Files[2].Stored.size());
        struct Row {
            std::int32_t nameOffset;
            std::uint32_t flags;
            std::int32_t entryOffset, compressedSize, uncompressedSize;
            std::string path;
        };
        // Written out by hand, unlike the rows taken from the catalogue in the debug test, so a
        // shift of the fields by the flags' width cannot go unnoticed.
        const Row rows[] = {{0, w.Files[0].Flags, 0, 4, 4, "root0.txt"},
                            {41, 0, 4, 3, 3, "root1.txt"},
                            {0, 0x10, 7, twoSize, 300, "art\\two.txt"},
                            {0, 0, 7 + twoSize, 5, 5, "art\\fx\\three.txt"}};
        std::vector<std::string> debugRows;
        for (std::size_t j = 0; j < 4; ++j) {
            const SgaFile& f = l.catalogue.Files[j];
            const Row& r = rows[j];
            EXPECT_EQ(f.NameOffset, r.nameOffset) << j;
            EXPECT_EQ(f.Flags, r.flags) << j;
            EXPECT_EQ(f.EntryOffset, r.entryOffset) << j;
            EXPECT_EQ(f.CompressedSize, r.compressedSize) << j;
            EXPECT_EQ(f.UncompressedSize, r.uncompressedSize) << j;
            EXPECT_EQ(f.Path, r.path) << j;
            const std::string flags = c.entrySize == 20 ? std::to_string(r.flags) + "\t" : "";
            debugRows.push_back(std::to_string(j) + "\t" + std::to_string(r.nameOffset) + "\t" + flags +
                                std::to_string(r.entryOffset) + "\t" + std::to_string(r.compressedSize) + "\t" +
                                std::to_string(r.uncompressedSize));
        }
        const std::vector<std::string> debug = splitLines(readFileBytes(dir.file("a.sga.debug.txt")));
        ASSERT_GE(debug.size(), 8u);
        EXPECT_EQ(std::vector<std::string>(debug.begin() + 4, debug.begin() + 8), debugRows) << c.entrySize;
    }
}

// Offsets that fit neither layout change nothing: the archive is read with 17-byte
// entries exactly as when they fit.
TEST(SgaReader, OffsetsThatFitNeitherLayoutReadSeventeenByteEntries) {
    struct Case {
        const char* name;
        std::int32_t fileOffset, itemsOffset;
    };
    // With four files the distances that fit are 68 and 80. These are 0, 81 and -68, the last
    // being the right amount in the wrong direction.
    const Case cases[] = {{"both zero", 0, 0}, {"20 x 4 apart plus one", 100, 181}, {"reversed", 500, 432}};
    TempDir dir;
    Loaded fitting;
    fitting.events.DebugToFile = true;
    load(fitting, exampleArchive(), dir, "fitting.sga");
    ASSERT_TRUE(fitting.ok);
    // The debug text holds table rows, names and paths but no header offsets, so it must match
    // byte for byte although the logged offsets differ.
    const std::string fittingDebug = readFileBytes(dir.file("fitting.sga.debug.txt"));
    for (const Case& c : cases) {
        SgaWriter w = exampleArchive();
        w.FileOffset = c.fileOffset;
        w.ItemsOffset = c.itemsOffset;
        Loaded l;
        l.events.DebugToFile = true;
        load(l, w, dir);
        ASSERT_TRUE(l.ok) << c.name;
        EXPECT_FALSE(SgaLayoutOfDataHeader(l.catalogue.DataHeader)) << c.name;
        EXPECT_EQ(l.catalogue.Layout, SgaLayout::Homeworld2) << c.name;
        EXPECT_EQ(l.events.treeLines(), fitting.events.treeLines()) << c.name;
        EXPECT_EQ(readFileBytes(dir.file("a.sga.debug.txt")), fittingDebug) << c.name;
        EXPECT_EQ(l.events.Log[11], "File Offset=" + std::to_string(c.fileOffset)) << c.name;
        for (std::size_t j = 0; j < 4; ++j) EXPECT_EQ(l.catalogue.Files[j].Path, fitting.catalogue.Files[j].Path);
    }
}

// A Dawn of War file table that ends early ends the load like a Homeworld 2 one.
TEST(SgaReader, ADawnOfWarFileTableCutShortEndsTheLoad) {
    SgaWriter w = exampleArchive();
    w.EntrySize = 20;
    const std::string full = w.build();
    const std::size_t table = 204 + 138 + 12 * 3;
    // One byte short in the first entry, one byte short in the last, and a whole table with no
    // names after it.
    for (std::size_t cut : {table + 19, table + 20 * 4 - 1, table + 20 * 4}) {
        TempDir dir;
        writeFileBytes(dir.file("t.sga"), full.substr(0, cut));
        RecordingEvents events;
        SgaCatalogue cat;
        EXPECT_THROW(ReadSgaArchive(events, cat, events.Tree, dir.file("t.sga")), platform::ArchiveError) << cut;
    }
}
