#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#ifndef _WIN32
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "hw1_writer.h"
#include "fs.h"
#include "recording_events.h"
#include "run_program.h"
#include "sga_reader.h"
#include "sga_writer.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

ProgramRun cli(const std::vector<std::string>& args, const std::string& cwd = {}) {
    ProgramRun r = runProgram(TARROCK_CLI, args, cwd);
    r.Out = printedLines(r.Out);
    r.Err = printedLines(r.Err);
    return r;
}

// The command args run with -C out.
ProgramRun cliInto(std::vector<std::string> args, const std::string& out) {
    args.insert(args.end(), {"-C", out});
    return cli(args);
}

SgaWriter smallArchive() {
    SgaWriter w;
    w.Directories = {{"", 1, 2, 0, 1}, {"art", 2, 2, 1, 3}};
    w.addStored("readme.txt", "hello");
    w.addCompressed("sky.txt", std::string(500, 's'));
    w.addStored("sea.txt", "wet");
    return w;
}

void makeTree(const std::string& root) {
    fs::create_directories(root + "/art/fx");
    fs::create_directories(root + "/empty/inner");
    fs::create_directories(root + "/b");
    writeFileBytes(root + "/readme.txt", "read me\r\n");
    writeFileBytes(root + "/art/fx/sparks.txt", std::string(20000, 'x') + "end");
    writeFileBytes(root + "/art/noise.bin", std::string("\x01\x9c\xff\x00\x13", 5));
    writeFileBytes(root + "/b/zero.txt", "");
    writeFileBytes(root + "/b/A.txt", "capital");
}

// count CR LF lines of text from line first on.
std::vector<std::string> tabbedRows(const std::string& text, std::size_t first, std::size_t count) {
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    if (lines.size() < first + count) return std::vector<std::string>(count);
    return {lines.begin() + static_cast<std::ptrdiff_t>(first),
            lines.begin() + static_cast<std::ptrdiff_t>(first + count)};
}

// Field i of a TAB-separated row.
std::string field(const std::string& row, std::size_t i) {
    std::size_t at = 0;
    for (; i > 0 && at != std::string::npos; --i) {
        at = row.find('\t', at);
        if (at != std::string::npos) ++at;
    }
    if (at == std::string::npos) return "";
    return row.substr(at, row.find('\t', at) - at);
}

}  // namespace

TEST(Cli, InfoPrintsTheLogReport) {
    TempDir dir;
    smallArchive().writeTo(dir.file("a.sga"));
    ProgramRun r = cli({"info", dir.file("a.sga")});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\n'), 21);
    EXPECT_EQ(r.Out.find('\r'), std::string::npos);
    EXPECT_EQ(r.Out.substr(0, 20), "Identifier=_ARCHIVE\n");
    EXPECT_FALSE(fs::exists(dir.file("a.sga.debug.txt")));
    r = cli({"info", dir.file("a.sga"), "--debug"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(readFileBytes(dir.file("a.sga.debug.txt")).substr(0, 8), "ID\tOff\t1");
}

TEST(Cli, FailuresAndTheirStatuses) {
    TempDir dir;
    writeFileBytes(dir.file("bad.sga"), std::string("_archive") + std::string(300, '\0'));
    SgaWriter w = smallArchive();
    std::string bytes = w.build();
    writeFileBytes(dir.file("cut.sga"), bytes.substr(0, 250));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;  // part of standard error
        std::size_t outLines;
    };
    const Case cases[] = {
        {{"info", dir.file("bad.sga")}, 1, "tarrock-cli: Invalid Archive File", 0},
        {{"info", dir.file("cut.sga")}, 1, "load stopped: the TOC table", 16},
        {{"info", dir.file("missing.sga")}, 1, dir.file("missing.sga") + ": No such file", 0},
        {{"info"}, 2, "usage: tarrock-cli", 0},
        {{"frobnicate"}, 2, "unknown command frobnicate", 0},
        {{"info", "a", "--bogus"}, 2, "unknown option --bogus", 0},
        {{"pack", dir.path(), dir.file("x.sga"), "--level", "12"}, 2, "--level takes 0 to 9", 0},
        {{"pack", dir.path(), dir.file("x.sga"), "-j", "0"}, 2, "-j takes a thread count from 1 to 1024", 0},
        {{"verify", dir.file("x.sga"), "-j2x"}, 2, "-j takes a thread count", 0},
        {{"pack", dir.path(), dir.file("x.sga"), "--layout", "hw1"}, 2, "--layout takes hw2 or dow", 0},
        {{"extract-all", dir.file("bad.sga"), "-C", ""}, 2, "-C needs a folder", 0},
        // An option another command takes is refused too, never silently left out.
        {{"tree", dir.file("bad.sga"), "--json"}, 2, "tree does not take --json", 0},
        {{"list", dir.file("bad.sga"), "-C", dir.path()}, 2, "list does not take -C", 0},
        {{"info", dir.file("bad.sga"), "-j4"}, 2, "info does not take -j", 0},
        {{"verify", dir.file("bad.sga"), "--debug"}, 2, "verify does not take --debug", 0},
        {{"extract-all", dir.file("bad.sga"), "--json"}, 2, "extract-all does not take --json", 0},
        {{"pack", dir.path(), dir.file("x.sga"), "-q"}, 2, "pack does not take -q", 0},
    };
    for (const Case& c : cases) {
        ProgramRun r = cli(c.args);
        EXPECT_EQ(r.Status, c.status) << c.args[0] << " " << r.Err;
        EXPECT_NE(r.Err.find(c.err), std::string::npos) << r.Err;
        EXPECT_EQ(static_cast<std::size_t>(std::count(r.Out.begin(), r.Out.end(), '\n')), c.outLines) << r.Err;
    }
    EXPECT_EQ(cli({"--version"}).Out, "tarrock-cli 1.6.0\n");
    EXPECT_EQ(cli({"--help"}).Status, 0);
}

TEST(Cli, TreeAndList) {
    TempDir dir;
    smallArchive().writeTo(dir.file("a.sga"));
    ProgramRun r = cli({"tree", dir.file("a.sga")});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, "n-1\t\tData\nn0\tn-1\tart\nn-1\\f0\tn-1\treadme.txt\nn0\\f1\tn0\tsky.txt\nn0\\f2\tn0\tsea.txt\n");
    r = cli({"list", dir.file("a.sga")});
    EXPECT_EQ(r.Status, 0);
    const std::string stored = std::to_string(zlibCompress(std::string(500, 's')).size());
    EXPECT_NE(r.Out.find(std::string(10 - stored.size(), ' ') + stored + "        500  art\\sky.txt\n"),
              std::string::npos)
        << r.Out;
    EXPECT_NE(r.Out.find("  3 files\n"), std::string::npos) << r.Out;
}

TEST(Cli, PackWritesTheSameBytesForTheSameTree) {
    TempDir dir;
    makeTree(dir.file("src"));
    fs::create_directory(dir.file("again"));
    ProgramRun r = cli({"pack", dir.file("src"), dir.file("one.sga")});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "");  // no progress bar when standard error is not a terminal
    for (const char* threads : {"-j1", "-j8"}) {  // the thread count changes nothing either
        r = cli({"pack", dir.file("src"), dir.file("again/one.sga"), threads});
        ASSERT_EQ(r.Status, 0) << r.Err;
        EXPECT_TRUE(readFileBytes(dir.file("one.sga")) == readFileBytes(dir.file("again/one.sga"))) << threads;
    }
    r = cli({"tree", dir.file("one.sga")});
    EXPECT_EQ(r.Out,
              "n-1\t\tData\nn0\tn-1\tart\nn1\tn-1\tb\nn2\tn-1\tempty\nn3\tn0\tfx\nn4\tn2\tinner\n"
              "n-1\\f0\tn-1\treadme.txt\nn0\\f1\tn0\tnoise.bin\nn1\\f2\tn1\tA.txt\nn1\\f3\tn1\tzero.txt\n"
              "n3\\f4\tn3\tsparks.txt\n");
    r = cli({"list", dir.file("one.sga")});
    EXPECT_NE(r.Out.find("         5          5  art\\noise.bin\n"), std::string::npos) << r.Out;  // stored
    EXPECT_NE(r.Out.find("      20003  art\\fx\\sparks.txt\n"), std::string::npos) << r.Out;     // deflated
    // The archive inside its own source tree is not packed into itself.
    r = cli({"pack", dir.file("src"), dir.file("src/self.sga"), "--alias", "Attrib"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    r = cli({"pack", dir.file("src"), dir.file("src/self.sga"), "--alias", "Attrib"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(cli({"list", dir.file("src/self.sga")}).Out.find("self.sga"), std::string::npos);
    EXPECT_EQ(cli({"tree", dir.file("src/self.sga")}).Out.substr(0, 11), "n-1\t\tAttrib");
#ifndef _WIN32
    // Even under a name no entry may have: it is left out, not refused.
    fs::remove(dir.file("src/self.sga"));
    for (int round = 0; round < 2; ++round) {
        r = cli({"pack", dir.file("src"), dir.file("src/back\\slash.sga")});
        ASSERT_EQ(r.Status, 0) << round << r.Err;
    }
    EXPECT_EQ(cli({"list", dir.file("src/back\\slash.sga")}).Out.find("slash"), std::string::npos);
#endif
}

// Two pack commands writing one archive at once: each ends with status 0 or 1 (never
// 0 with a broken archive), the archive ends as one of the two trees, whole, and no
// temporary file is left beside it.
TEST(Cli, TwoPacksIntoOneArchiveLeaveOneSoundArchive) {
    TempDir dir;
    makeTree(dir.file("a"));
    fs::create_directories(dir.file("b/big"));
    for (int f = 0; f < 40; ++f)
        writeFileBytes(dir.file("b/big/f" + std::to_string(f) + ".txt"), std::string(100000 + f, "ab"[f % 2]));
    fs::create_directory(dir.file("out"));
    const std::string archive = dir.file("out/mod.sga");
    for (int round = 0; round < 4; ++round) {
        ProgramRun runs[2];
        std::thread other([&] { runs[1] = cli({"pack", dir.file("b"), archive}); });
        runs[0] = cli({"pack", dir.file("a"), archive});
        other.join();
        for (const ProgramRun& r : runs) EXPECT_TRUE(r.Status == 0 || r.Status == 1) << r.Status << r.Err;
        EXPECT_TRUE(runs[0].Status == 0 || runs[1].Status == 0) << runs[0].Err << runs[1].Err;
        const ProgramRun v = cli({"verify", archive});
        EXPECT_EQ(v.Status, 0) << v.Out << v.Err;
        const std::string list = cli({"list", archive}).Out;
        EXPECT_TRUE(list.find("  5 files\n") != std::string::npos || list.find("  40 files\n") != std::string::npos)
            << list;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("out")), fs::directory_iterator()), 1) << round;
    }
}

TEST(Cli, PackRefusesWhatTheLayoutCannotHold) {
    TempDir dir;
    makeTree(dir.file("src"));
#ifdef _WIN32
    // Windows keeps no "\\" in a name; a character that code page 1252 lacks is refused too.
    std::ofstream(fs::path(dir.path()) / u8"src/art/\u0109.txt") << "x";
    const std::string refusal = ".txt: the name has a character that code page 1252 lacks";
#else
    writeFileBytes(dir.file("src/art/back\\slash.txt"), "x");
    const std::string refusal = "back\\slash.txt: a name may not hold \"\\\"";
#endif
    writeFileBytes(dir.file("old.sga"), "keep me");
    ProgramRun r = cli({"pack", dir.file("src"), dir.file("old.sga")});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find(refusal), std::string::npos) << r.Err;
    EXPECT_EQ(readFileBytes(dir.file("old.sga")), "keep me");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);  // no temp left
    r = cli({"pack", dir.file("nothing-here"), dir.file("x.sga")});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("not a directory"), std::string::npos);
    // An alias is the folder extraction writes below data: one name it would not refuse.
    for (const char* alias : {"..", ".", "a\\b", "a/b", "C:"}) {
        r = cli({"pack", dir.file("src"), dir.file("alias.sga"), "--alias", alias});
        EXPECT_EQ(r.Status, 1) << alias;
        EXPECT_NE(r.Err.find("the alias must be one folder name"), std::string::npos) << alias << ": " << r.Err;
        EXPECT_FALSE(fs::exists(dir.file("alias.sga"))) << alias;
    }
}

TEST(Cli, ListsHomeworld1Archives) {
    TempDir dir;
    Hw1Writer w;
    w.add("x").ComprSize = 3;
    auto& y = w.add("d\\y");
    y.ComprSize = 10;
    y.UncomprSize = 20;
    w.writeTo(dir.file("old.big"));
    ProgramRun r = cli({"info", dir.file("old.big")});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "Identifier=RBF\nVersion=1.23\nRecords=2\nSort Flag=0\n\n");
    r = cli({"tree", dir.file("old.big")});
    EXPECT_EQ(r.Out, "Root\t\told.big\nx\tRoot\tx\nd\tRoot\td\nd\\y\td\ty\n");
    r = cli({"list", dir.file("old.big")});
    EXPECT_NE(r.Out.find("        10         20  d\\y\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("  2 files\n"), std::string::npos) << r.Out;
}

TEST(Cli, PackThenExtractAllGivesTheTreeBackAndVerifies) {
    TempDir dir;
    makeTree(dir.file("src"));
    ASSERT_EQ(cli({"pack", dir.file("src"), dir.file("mod.big"), "--level", "6"}).Status, 0);
    ProgramRun r = cli({"verify", dir.file("mod.big")});
    EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
    EXPECT_NE(r.Out.find("OK (digests and 5 entry checksums)"), std::string::npos) << r.Out;

    fs::create_directory(dir.file("out"));
    r = cli({"extract-all", dir.file("mod.big"), "-C", dir.file("out"), "--debug"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out,
              "Creating directory: " + platform::nativePath(".\\data") +
                  "\nCreating directory: art\nCreating directory: b\nCreating directory: empty\n"
              "Creating directory: art\\fx\nCreating directory: empty\\inner\n\nStarting file extract...\n"
              "...Extract finished\n");
    EXPECT_TRUE(fs::exists(dir.file("mod.big.debug.extract.txt")));
    EXPECT_TRUE(fs::exists(dir.file("mod.big.debug.txt")));
    std::vector<std::string> want, got;
    for (auto& e : fs::recursive_directory_iterator(dir.file("src")))
        want.push_back(fs::relative(e.path(), dir.file("src")).string() + "=" +
                       (e.is_regular_file() ? readFileBytes(e.path().string()) : "dir"));
    for (auto& e : fs::recursive_directory_iterator(dir.file("out/data")))
        got.push_back(fs::relative(e.path(), dir.file("out/data")).string() + "=" +
                      (e.is_regular_file() ? readFileBytes(e.path().string()) : "dir"));
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_TRUE(want == got);
    EXPECT_EQ(want.size(), 10u);
}

TEST(Cli, NamesOutsideAsciiArePackedAndExtractedAsTheSameCharacters) {
    // "café" and "€" (byte 80 in code page 1252, where it differs from Latin-1) both in a
    // directory and in a file name, and in the archive's own path.
    TempDir dir;
    const fs::path base(dir.path());
    fs::create_directories(base / u8"src" / u8"caf\u00e9");
    std::ofstream(base / u8"src" / u8"caf\u00e9" / u8"\u20ac.txt", std::ios::binary) << "euro";
    const std::string archive = platform::pathBytes(base / u8"\u00e9t\u00e9.sga");
    ProgramRun r = cli({"pack", platform::pathBytes(base / "src"), archive});
    ASSERT_EQ(r.Status, 0) << r.Err;
    fs::create_directory(base / "out");
    r = cli({"extract-all", archive, "-C", platform::pathBytes(base / "out")});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(readFileBytes(platform::pathBytes(base / u8"out" / u8"data" / u8"caf\u00e9" / u8"\u20ac.txt")), "euro");
}

TEST(Cli, ExtractSelectedKeysAndVerifyFindsDamage) {
    TempDir dir;
    makeTree(dir.file("src"));
    ASSERT_EQ(cli({"pack", dir.file("src"), dir.file("mod.big")}).Status, 0);
    fs::create_directory(dir.file("out"));
    ProgramRun r = cli({"extract", dir.file("mod.big"), "n3\\f4", "nope", "-C", dir.file("out")});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "tarrock-cli: 1 file extracted; no file matches nope\n");
    EXPECT_NE(r.Out.find("Extracting: sparks.txt\n"), std::string::npos) << r.Out;
    EXPECT_EQ(readFileBytes(dir.file("out/data/art/fx/sparks.txt")), std::string(20000, 'x') + "end");

    // One changed byte inside the stored entry noise.bin: a digest and its CRC32 fail.
    std::string bytes = readFileBytes(dir.file("mod.big"));
    const auto at = bytes.find(std::string("\x01\x9c\xff\x00\x13", 5));
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 0x02;
    writeFileBytes(dir.file("bad.big"), bytes);
    r = cli({"verify", dir.file("bad.big")});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Out.find("the archive digest of the file header does not match"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("entry 1 art\\noise.bin: CRC32"), std::string::npos) << r.Out;
    EXPECT_EQ(r.Out.find("header digest"), std::string::npos) << r.Out;

    // Archives without entry headers say so once.
    smallArchive().writeTo(dir.file("plain.sga"));
    r = cli({"verify", dir.file("plain.sga")});
    EXPECT_NE(r.Out.find("has no entry headers"), std::string::npos) << r.Out;
}

// verify expands every Homeworld 1 entry and checks its size: one line per problem.
TEST(Cli, VerifyExpandsHomeworld1Entries) {
    TempDir dir;
    Hw1Writer w;
    w.addStored("readme.txt", "hello");
    w.addCompressed("d\\sky.bin", std::string(3000, 's') + "end");
    w.addStored("d\\empty", "");
    w.writeTo(dir.file("good.big"));
    ProgramRun r = cli({"verify", dir.file("good.big"), "-j", "2"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, dir.file("good.big") + ": OK (3 entries read and their sizes checked)\n");

    w.Entries[1].UncomprSize = 4000;
    w.Entries[2].Compressed = 1;
    w.writeTo(dir.file("bad.big"));
    r = cli({"verify", dir.file("bad.big")});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, dir.file("bad.big") + ": entry 1 d\\sky.bin: damaged: its compressed stream ends after 3003 of "
                                           "its 4000 bytes\n" +
                         dir.file("bad.big") +
                         ": entry 2 d\\empty: damaged: its compressed stream ends without its end mark after 0 of "
                         "its 0 bytes\n");
}

// extract and extract-all on Homeworld 1 archives: below DIR/data, the names' folders
// as stored, letter case kept, each file dated by its record; a damaged entry writes
// nothing and makes the status 1.
TEST(Cli, ExtractsHomeworld1Archives) {
    TempDir dir;
    Hw1Writer w;
    w.addStored("ReadMe.txt", "hello", 1000000000);
    w.addCompressed("D\\E\\Sky.bin", std::string(5000, 'k') + "end", 1100000000);
    w.addStored("D\\empty.txt", "", 1200000000);
    w.writeTo(dir.file("good.big"));
    w.Entries[1].UncomprSize = 6000;
    w.writeTo(dir.file("bad.big"));
    const std::map<std::string, std::string> all = {
        {"ReadMe.txt", "hello"}, {"D/E/Sky.bin", std::string(5000, 'k') + "end"}, {"D/empty.txt", ""}};
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;
        std::map<std::string, std::string> files;  // below out/data
    } cases[] = {
        {"all", {"extract-all", dir.file("good.big")}, 0, "", all},
        {"a key and a path", {"extract", dir.file("good.big"), "D\\E\\Sky.bin", "readme.TXT"}, 0, "",
         {{"ReadMe.txt", "hello"}, {"D/E/Sky.bin", std::string(5000, 'k') + "end"}}},
        {"a folder by its path", {"extract", dir.file("good.big"), "d"}, 0, "",
         {{"D/E/Sky.bin", std::string(5000, 'k') + "end"}, {"D/empty.txt", ""}}},
        {"a folder's key", {"extract", dir.file("good.big"), "D"}, 1,
         "tarrock-cli: No file extracted: Cannot extract directory\n", {}},
        {"a damaged entry", {"extract-all", dir.file("bad.big")}, 1,
         "tarrock-cli: 2 of 3 entries extracted, 1 failed: see the log\n",
         {{"ReadMe.txt", "hello"}, {"D/empty.txt", ""}}},
        {"the damaged entry's key", {"extract", dir.file("bad.big"), "D\\E\\Sky.bin"}, 1,
         "tarrock-cli: 0 of 1 entries extracted, 1 failed: see the log\n", {}},
    };
    for (const Case& c : cases) {
        const std::string out = dir.file(std::string("out-") + c.name);
        ProgramRun r = cliInto(c.args, out);
        EXPECT_EQ(r.Status, c.status) << c.name << ": " << r.Err;
        EXPECT_EQ(r.Err, c.err) << c.name;
        EXPECT_TRUE(filesBelow(out + "/data") == c.files) << c.name;
        if (c.status == 1 && c.args[0] == std::string("extract-all")) {
            EXPECT_NE(r.Out.find("Damaged entry 1 D\\E\\Sky.bin: its compressed stream ends after 5003 of its "
                                 "6000 bytes\n"),
                      std::string::npos)
                << r.Out;
        }
    }
    const std::string data = dir.file("out-all") + "/data/";
    EXPECT_EQ(platform::modificationTime(data + "ReadMe.txt"), 1000000000);
    EXPECT_EQ(platform::modificationTime(data + "D/E/Sky.bin"), 1100000000);
    EXPECT_EQ(platform::modificationTime(data + "D/empty.txt"), 1200000000);
}

#ifndef _WIN32
// Links planted below the output root are never written through, for either kind of
// archive and both extraction commands: what lies behind a link is skipped (status 1),
// a link where a file goes is replaced by the file, and the links' target is untouched.
TEST(Cli, ExtractionOfEitherKindWritesNothingThroughALink) {
    TempDir dir;
    SgaWriter sga;
    sga.Directories = {{"", 1, 2, 0, 1}, {"art", 2, 2, 1, 2}};
    sga.addStored("root.txt", "root");
    sga.addCompressed("ship.bin", std::string(3000, 's'));
    sga.writeTo(dir.file("a.sga"));
    Hw1Writer hw1;
    hw1.addStored("root.txt", "root");
    hw1.addCompressed("art\\ship.bin", std::string(3000, 's'));
    hw1.writeTo(dir.file("a.big"));
    const std::string outside = dir.file("outside");
    struct Case {
        const char* name;
        const char* link;  // below out, to outside (or to outside/victim for a file)
        int status;
        std::map<std::string, std::string> files;  // below out/data
    } cases[] = {
        {"data is a link", "data", 1, {{"victim", "precious"}}},  // seen through the link: only its target
        {"a folder is a link", "data/art", 1, {{"root.txt", "root"}}},
        {"a file is a link", "data/root.txt", 0, {{"root.txt", "root"}, {"art/ship.bin", std::string(3000, 's')}}},
    };
    int run = 0;
    for (const char* archive : {"a.sga", "a.big"})
        for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
                 {"extract-all", dir.file(archive)}, {"extract", dir.file(archive), "root.txt", "art/ship.bin"}})
            for (const Case& c : cases) {
                fs::remove_all(outside);
                fs::create_directory(outside);
                writeFileBytes(outside + "/victim", "precious");
                const std::string out = dir.file("out" + std::to_string(run++));
                fs::create_directories(out + "/data");
                if (std::string(c.link) == "data") fs::remove(out + "/data");
                const bool file = std::string(c.link).find(".txt") != std::string::npos;
                fs::create_symlink(file ? outside + "/victim" : outside, out + "/" + c.link);
                const ProgramRun r = cliInto(command, out);
                const std::string what = std::string(archive) + " " + command[0] + ", " + c.name;
                EXPECT_EQ(r.Status, c.status) << what << ": " << r.Err;
                if (c.status == 1) {
                    EXPECT_NE(r.Out.find("through the link"), std::string::npos) << what << r.Out;
                }
                EXPECT_EQ(filesBelow(out + "/data"), c.files) << what;
                EXPECT_EQ(readFileBytes(outside + "/victim"), "precious") << what;
                EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1) << what;
            }
}
#endif

// pack --layout dow writes 20-byte file entries, deflated ones flagged 0x10; the
// archive lists, verifies and extracts like the default layout's.
TEST(Cli, PackInTheDawnOfWarLayoutReadsBackAndVerifies) {
    TempDir dir;
    makeTree(dir.file("src"));
    ASSERT_EQ(cli({"pack", dir.file("src"), dir.file("hw2.sga")}).Status, 0);
    ProgramRun r = cli({"pack", dir.file("src"), dir.file("dow.sga"), "--layout", "dow"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(cli({"tree", dir.file("dow.sga")}).Out, cli({"tree", dir.file("hw2.sga")}).Out);
    EXPECT_EQ(cli({"list", dir.file("dow.sga")}).Out, cli({"list", dir.file("hw2.sga")}).Out);
    r = cli({"verify", dir.file("dow.sga")});
    EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
    EXPECT_NE(r.Out.find("OK (digests and 5 entry checksums)"), std::string::npos) << r.Out;

    // Six directories, five files: the name area lies 20 x 5 bytes after the file table.
    r = cli({"info", dir.file("dow.sga"), "--debug"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    const int fileOffset = 24 + 138 + 12 * 6;
    EXPECT_NE(r.Out.find("File Offset=" + std::to_string(fileOffset) + "\nNum Files=5\nItems Offset=" +
                         std::to_string(fileOffset + 100) + "\n"),
              std::string::npos)
        << r.Out;
    // File rows follow the column header and six directory rows: index, name offset,
    // flags, entry offset, sizes; only sparks.txt is deflated.
    const std::vector<std::string> rows = tabbedRows(readFileBytes(dir.file("dow.sga.debug.txt")), 7, 5);
    const char* const flags[] = {"0", "0", "0", "0", "16"};
    for (std::size_t j = 0; j < rows.size(); ++j)
        EXPECT_EQ(field(rows[j], 2), flags[j]) << rows[j];
    EXPECT_EQ(field(rows[0], 3) + " " + field(rows[0], 4), "264 9");  // readme.txt after its entry header
    ASSERT_EQ(cli({"info", dir.file("hw2.sga"), "--debug"}).Status, 0);
    EXPECT_EQ(field(tabbedRows(readFileBytes(dir.file("hw2.sga.debug.txt")), 7, 1)[0], 2), "264");

    fs::create_directory(dir.file("out"));
    r = cli({"extract-all", dir.file("dow.sga"), "-C", dir.file("out")});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(readFileBytes(dir.file("out/data/art/fx/sparks.txt")), std::string(20000, 'x') + "end");
    EXPECT_EQ(readFileBytes(dir.file("out/data/b/zero.txt")), "");
}

// info warns once when the data header's offsets fit neither layout; the load itself
// goes on with 17-byte file entries.
TEST(Cli, InfoWarnsWhenTheDataHeaderFitsNeitherLayout) {
    TempDir dir;
    struct Case {
        const char* name;
        std::size_t entrySize;
        std::optional<std::int32_t> itemsOffset;
        bool warns;
    };
    const Case cases[] = {
        {"Homeworld 2", 17, std::nullopt, false},
        {"Dawn of War", 20, std::nullopt, false},
        {"fits neither", 17, 7, true},
    };
    for (const Case& c : cases) {
        SgaWriter w = smallArchive();
        w.EntrySize = c.entrySize;
        w.ItemsOffset = c.itemsOffset;
        w.writeTo(dir.file("a.sga"));
        ProgramRun r = cli({"info", dir.file("a.sga")});
        EXPECT_EQ(r.Status, 0) << c.name << r.Err;
        EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\n'), 21) << c.name;
        if (!c.warns) {
            EXPECT_EQ(r.Err, "") << c.name;
            continue;
        }
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
        EXPECT_NE(r.Err.find(dir.file("a.sga") + ": warning: the data header disagrees with the layout read"),
                  std::string::npos)
            << r.Err;
        EXPECT_EQ(cli({"tree", dir.file("a.sga")}).Out,
                  "n-1\t\tData\nn0\tn-1\tart\nn-1\\f0\tn-1\treadme.txt\nn0\\f1\tn0\tsky.txt\nn0\\f2\tn0\tsea.txt\n");
    }
}

// Every way extract and extract-all can fall short gives status 1 and one summary line
// on standard error; a complete run says nothing there.
TEST(Cli, ExtractStatusesTellEveryShortfall) {
    TempDir dir;
    smallArchive().writeTo(dir.file("a.sga"));
    const std::string whole = readFileBytes(dir.file("a.sga"));
    SgaCatalogue probe;  // where the entries begin: cut the archive after readme.txt's bytes
    RecordingEvents events;
    ASSERT_TRUE(ReadSgaArchive(events, probe, events.Tree, dir.file("a.sga")));
    writeFileBytes(dir.file("cut.sga"), whole.substr(0, probe.FileHeader.DataOffset + 5));
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {"all written", {"extract-all", dir.file("a.sga")}, 0, ""},
        {"keys and paths", {"extract", dir.file("a.sga"), "n-1\\f0", "ART/*.txt"}, 0, ""},
        {"entries cut off", {"extract-all", dir.file("cut.sga")}, 1,
         "tarrock-cli: 1 of 3 entries extracted, 2 skipped: see the log\n"},
        {"a key of the damaged part", {"extract", dir.file("cut.sga"), "n0\\f1"}, 1,
         "tarrock-cli: 0 of 1 entries extracted, 1 skipped: see the log\n"},
        {"a folder's key", {"extract", dir.file("a.sga"), "n0"}, 1,
         "tarrock-cli: No file extracted: Cannot extract directory\n"},
        {"nothing matches", {"extract", dir.file("a.sga"), "art/*.lua"}, 1,
         "tarrock-cli: No file extracted: no file matches art/*.lua\n"},
    };
    for (const Case& c : cases) {
        const std::string out = dir.file(std::string("out-") + c.name);
        ProgramRun r = cliInto(c.args, out);
        EXPECT_EQ(r.Status, c.status) << c.name << ": " << r.Err;
        EXPECT_EQ(r.Err, c.err) << c.name;
    }

    // A file that cannot be written stops the run.
    fs::create_directories(dir.file("blocked/data/readme.txt"));
    ProgramRun r = cli({"extract-all", dir.file("a.sga"), "-C", dir.file("blocked")});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err.rfind("tarrock-cli: Extraction stopped: ", 0), 0u) << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
}

// Archive paths and wildcards: either separator, any letter case, a folder for all
// below it; -C creates its folder; -q leaves out the directory lines.
TEST(Cli, ExtractTakesArchivePathsAndWildcards) {
    TempDir dir;
    makeTree(dir.file("src"));
    ASSERT_EQ(cli({"pack", dir.file("src"), dir.file("mod.big")}).Status, 0);
    struct Case {
        std::vector<std::string> selectors;
        std::vector<std::string> files;  // below out/data, '/'-separated
    } cases[] = {
        {{"art"}, {"art/fx/sparks.txt", "art/noise.bin"}},
        {{"ART\\FX\\*.TXT"}, {"art/fx/sparks.txt"}},
        {{"b/?.txt", "readme.*"}, {"b/A.txt", "readme.txt"}},
        {{"*/*.bin"}, {"art/noise.bin"}},
        {{"*"}, {"art/fx/sparks.txt", "art/noise.bin", "b/A.txt", "b/zero.txt", "readme.txt"}},
        // Selectors that overlap extract each entry once.
        {{"art", "ART/*.bin", "art\\noise.bin"}, {"art/fx/sparks.txt", "art/noise.bin"}},
    };
    for (const Case& c : cases) {
        const std::string out = dir.file("new/out");
        fs::remove_all(dir.file("new"));
        std::vector<std::string> args = {"extract", dir.file("mod.big")};
        args.insert(args.end(), c.selectors.begin(), c.selectors.end());
        args.insert(args.end(), {"-C", out, "-q"});
        ProgramRun r = cli(args);
        EXPECT_EQ(r.Status, 0) << c.selectors[0] << ": " << r.Err;
        EXPECT_EQ(r.Out.find("Creating directory"), std::string::npos) << r.Out;
        std::vector<std::string> got;
        for (auto& e : fs::recursive_directory_iterator(out + "/data"))
            if (e.is_regular_file()) got.push_back(fs::relative(e.path(), out + "/data").generic_string());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.files) << c.selectors[0];
        std::size_t extracting = 0;
        for (std::size_t at = 0; (at = r.Out.find("Extracting: ", at)) != std::string::npos; ++at) ++extracting;
        EXPECT_EQ(extracting, c.files.size()) << r.Out;
    }
}

TEST(Cli, EveryCommandHasItsOwnHelp) {
    for (const char* command : {"info", "tree", "list", "extract", "extract-all", "verify", "pack"}) {
        ProgramRun r = cli({command, "--help"});
        EXPECT_EQ(r.Status, 0) << command;
        EXPECT_EQ(r.Out.rfind(std::string("usage: tarrock-cli ") + command + " ", 0), 0u) << r.Out;
        EXPECT_EQ(r.Err, "");
    }
}

TEST(Cli, InfoListAndVerifyWriteJson) {
    TempDir dir;
    smallArchive().writeTo(dir.file("a.sga"));
    std::string path = dir.file("a.sga");  // as a JSON string: "\\" doubled
    for (std::size_t at = 0; (at = path.find('\\', at)) != std::string::npos; at += 2) path.insert(at, 1, '\\');
    const std::string archive = "\"archive\":\"" + path + "\"";
    const std::string stored = std::to_string(zlibCompress(std::string(500, 's')).size());
    ProgramRun r = cli({"list", dir.file("a.sga"), "--json"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, "{" + archive +
                         ",\"entries\":[{\"path\":\"readme.txt\",\"stored\":5,\"size\":5},"
                         "{\"path\":\"art\\\\sky.txt\",\"stored\":" + stored + ",\"size\":500},"
                         "{\"path\":\"art\\\\sea.txt\",\"stored\":3,\"size\":3}],"
                         "\"files\":3,\"stored\":" + std::to_string(8 + std::stoi(stored)) + ",\"size\":508}\n");
    r = cli({"verify", dir.file("a.sga"), "--json"});  // the test writer leaves the digests 0
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "{" + archive +
                         ",\"ok\":false,\"entryHeaders\":false,\"entriesChecked\":0,\"problems\":["
                         "\"the archive digest of the file header does not match the archive\","
                         "\"the header digest of the file header does not match the tables\"]}\n");
    r = cli({"info", dir.file("a.sga"), "--json"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out.rfind("{" + archive + ",\"kind\":\"sga\",\"identifier\":\"_ARCHIVE\",\"version\":2,"
                          "\"archiveType\":\"Test archive\",", 0),
              0u)
        << r.Out;
    EXPECT_NE(r.Out.find(",\"directories\":2,\"files\":3,\"items\":0,\"tocs\":[{\"alias\":\"Data\",\"startName\":"
                         "\"data\","),
              std::string::npos)
        << r.Out;
}

#ifndef _WIN32
// Only regular files are read as archives: a pipe or a device is refused at once, not
// waited on.
TEST(Cli, APipeOrDeviceIsRefusedAtOnce) {
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("pipe.sga").c_str(), 0600), 0);
    for (const std::string& path : {dir.file("pipe.sga"), std::string("/dev/zero")})
        for (const char* command : {"info", "list", "verify", "extract-all"}) {
            std::vector<std::string> args{command, path};
            if (std::string(command) == "extract-all") args.insert(args.end(), {"-C", dir.path()});
            const ProgramRun r = cli(args);
            EXPECT_EQ(r.Status, 1) << command << " " << path;
            EXPECT_NE(r.Err.find(path + ": not a regular file"), std::string::npos) << r.Err;
        }
    const ProgramRun r = cli({"info", dir.path()});
    EXPECT_NE(r.Err.find(dir.path() + ": is a directory"), std::string::npos) << r.Err;
}
#endif

#ifndef _WIN32
// Links in the source tree are left out, each with a line on standard error, and the
// run says the tree was not packed whole; --follow-links packs links to files inside
// the tree as those files and still leaves out the rest. A link to ".." never packs
// the parent again.
TEST(Cli, PackLeavesLinksOutUnlessTheyLeadToFilesInTheTree) {
    TempDir dir;
    const std::string src = dir.file("src");
    makeTree(src);
    writeFileBytes(dir.file("secret.txt"), "not for the archive");
    struct Link {
        const char* name;
        std::string target;
        const char* followedWhy;  // with --follow-links; nullptr: packed as its file
    } links[] = {
        {"up", "..", "a link out of the source tree, not followed"},
        {"art/home", dir.path(), "a link out of the source tree, not followed"},
        {"secret.txt", dir.file("secret.txt"), "a link out of the source tree, not followed"},
        {"artlink", "art", "a link to a directory, not followed"},
        {"loop1", "loop2", "a loop of links"},
        {"loop2", "loop1", "a loop of links"},
        {"art/alias.txt", "../readme.txt", nullptr},
    };
    for (const Link& l : links) fs::create_symlink(l.target, src + "/" + l.name);
    ASSERT_EQ(mkfifo((src + "/b/fifo").c_str(), 0600), 0);  // reading it would wait for a writer

    const std::string notFollowed = "a link, not followed (--follow-links follows links to files in the tree)";
    for (bool follow : {false, true}) {
        std::vector<std::string> args = {"pack", src, dir.file("mod.sga")};
        if (follow) args.push_back("--follow-links");
        ProgramRun r = cli(args);
        EXPECT_EQ(r.Status, 1) << follow;
        // The same lines and the same archive on one thread or several.
        for (const char* threads : {"-j1", "-j8"}) {
            fs::create_directories(dir.file(threads));
            std::vector<std::string> again = args;
            again[2] = dir.file(std::string(threads) + "/mod.sga");
            again.push_back(threads);
            const ProgramRun t = cli(again);
            EXPECT_EQ(t.Err, r.Err) << threads;
            EXPECT_TRUE(readFileBytes(again[2]) == readFileBytes(dir.file("mod.sga"))) << threads;
        }
        int skipped = 1;  // the pipe
        EXPECT_NE(r.Err.find(src + "/b/fifo: skipped: not a regular file\n"), std::string::npos) << r.Err;
        for (const Link& l : links) {
            const char* why = follow ? l.followedWhy : notFollowed.c_str();
            if (why) ++skipped;
            const std::string line = src + "/" + l.name + ": skipped: " + (why ? why : "");
            EXPECT_EQ(r.Err.find(line + "\n") != std::string::npos, why != nullptr) << l.name << "\n" << r.Err;
        }
        EXPECT_NE(r.Err.find(std::to_string(skipped) + " entries of " + src + " left out of the archive"),
                  std::string::npos)
            << r.Err;
        // The tree of makeTree, and the followed link as a file of its own.
        const std::string list = cli({"list", dir.file("mod.sga")}).Out;
        EXPECT_NE(list.find(follow ? "  6 files\n" : "  5 files\n"), std::string::npos) << list;
        EXPECT_EQ(list.find("secret"), std::string::npos) << list;
        EXPECT_EQ(list.find("art\\alias.txt\n") != std::string::npos, follow) << list;
    }
    fs::create_directory(dir.file("out"));
    ASSERT_EQ(cli({"extract-all", dir.file("mod.sga"), "-C", dir.file("out")}).Status, 0);
    EXPECT_EQ(readFileBytes(dir.file("out/data/art/alias.txt")), "read me\r\n");
    EXPECT_FALSE(fs::is_symlink(dir.file("out/data/art/alias.txt")));
}
#endif

namespace {

// The control characters in text other than line ends (and TAB where allowed).
std::string rawControls(const std::string& text, bool tabs) {
    std::string out;
    for (char c : text)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\n' && !(tabs && c == '\t')) || c == '\x7f')
            out += "\\x" + std::to_string(static_cast<unsigned char>(c));
    return out;
}

}  // namespace

// Names that hold terminal escape sequences, a bell, a TAB, a line break or a byte
// that reads as a control character reach the terminal escaped, in every command.
TEST(Cli, ControlCharactersInNamesAreShownEscaped) {
    TempDir dir;
    SgaWriter w;
    w.Tocs[0].Alias = "Al\x1b]0;owned\x07ias";
    w.Directories = {{"", 1, 2, 0, 2}, {"\x1b[31mred", 2, 2, 2, 3}};
    w.addStored("bell\x07tab\there.txt", "a");
    w.addStored("line\nbreak\x7f.txt", "b");
    w.addStored("c1\x9d.txt", "c");
    w.writeTo(dir.file("esc.sga"));
    // A changed byte in an entry so that verify names it.
    std::string bytes = readFileBytes(dir.file("esc.sga"));
    bytes.back() ^= 1;
    writeFileBytes(dir.file("esc-bad.sga"), bytes);

    std::vector<std::vector<std::string>> runs = {
        {"info", dir.file("esc.sga")}, {"tree", dir.file("esc.sga")}, {"list", dir.file("esc.sga")},
        {"verify", dir.file("esc-bad.sga")}, {"extract", dir.file("esc.sga"), "n9\x1b[2J"}};
#ifndef _WIN32
    fs::create_directory(dir.file("out"));
    runs.push_back({"extract-all", dir.file("esc.sga"), "-C", dir.file("out")});
#endif
    std::string everything;
    for (const auto& args : runs) {
        const ProgramRun r = cli(args);
        EXPECT_EQ(rawControls(r.Out, args[0] == "tree"), "") << args[0] << ": " << r.Out;
        EXPECT_EQ(rawControls(r.Err, false), "") << args[0] << ": " << r.Err;
        everything += r.Out + r.Err;
    }
    for (const char* escaped : {"\\x1b[31mred", "bell\\x07tab\\x09here.txt", "line\\x0abreak\\x7f.txt", "c1\\x9d.txt",
                                "Al\\x1b]0;owned\\x07ias", "n9\\x1b[2J"})
        EXPECT_NE(everything.find(escaped), std::string::npos) << escaped << "\n" << everything;
    // Tree rows keep their TAB-separated fields.
    EXPECT_NE(cli({"tree", dir.file("esc.sga")}).Out.find("n-1\\f0\tn-1\tbell\\x07tab\\x09here.txt\n"),
              std::string::npos);
}

// Entries that claim far more than the archive holds get a warning from list and info;
// extract still writes what the archive says.
TEST(Cli, EntriesClaimingOverAThousandTimesTheArchiveAreWarnedOf) {
    TempDir dir;
    smallArchive().writeTo(dir.file("modest.sga"));
    SgaWriter w;
    w.Directories[0].NextFile = 2;
    w.addCompressed("zeros.bin", std::string(2000000, '\0'));  // about 1000 to 1 by itself
    w.addCompressed("claims.bin", "x").UncompressedSize = 50000000;
    w.writeTo(dir.file("bomb.sga"));
    const std::string size = std::to_string(fs::file_size(dir.file("bomb.sga")));
    for (const char* command : {"info", "list"}) {
        ProgramRun r = cli({command, dir.file("bomb.sga")});
        EXPECT_EQ(r.Status, 0) << command << r.Err;
        EXPECT_EQ(r.Err, "tarrock-cli: " + dir.file("bomb.sga") +
                             ": warning: the entries claim 52000000 bytes in all, more than 1000 times the archive's " +
                             size + " bytes; extracting them writes every one\n")
            << command;
        EXPECT_EQ(cli({command, dir.file("modest.sga")}).Err, "") << command;
    }
    fs::create_directory(dir.file("out"));
    EXPECT_EQ(cli({"extract-all", dir.file("bomb.sga"), "-C", dir.file("out")}).Status, 0);
    EXPECT_EQ(fs::file_size(dir.file("out/data/zeros.bin")), 2000000u);
    EXPECT_EQ(readFileBytes(dir.file("out/data/claims.bin")), "x");
}

#ifndef _WIN32
namespace {

// Runs tarrock-cli with its standard output and error on one terminal and returns the
// lines the terminal shows at the end (a carriage return goes back to the line's start
// and later characters overwrite it), each without its trailing blanks; nothing where
// no terminal can be made.
std::optional<std::vector<std::string>> shownOnATerminal(const std::vector<std::string>& args) {
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0) return std::nullopt;
    if (child == 0) {
        std::vector<char*> argv{const_cast<char*>(TARROCK_CLI)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(TARROCK_CLI, argv.data());
        _exit(127);
    }
    std::string bytes;
    char buf[4096];
    for (ssize_t n; (n = read(terminal, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<std::size_t>(n));
    close(terminal);
    int status = 0;
    waitpid(child, &status, 0);
    std::vector<std::string> lines;
    std::string line;
    std::size_t column = 0;
    auto endLine = [&] {
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
        line.clear();
        column = 0;
    };
    for (char c : bytes) {
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            endLine();
        } else {
            if (column < line.size()) line[column] = c;
            else line.push_back(c);
            ++column;
        }
    }
    if (!line.empty()) endLine();
    return lines;
}

}  // namespace

// On a terminal the progress bar is taken off the screen for every report line and
// drawn again below it: no line of the report is written onto the bar.
TEST(Cli, ReportLinesNeverLandOnTheProgressBar) {
    TempDir dir;
    const std::string bytes = smallArchive().build();
    writeFileBytes(dir.file("a.sga"), bytes.substr(0, bytes.size() - 1));  // the last entry lost its last byte
    const std::optional<std::vector<std::string>> shown =
        shownOnATerminal({"extract-all", dir.file("a.sga"), "-C", dir.file("out")});
    if (!shown) GTEST_SKIP() << "no pseudo-terminal here";
    const std::vector<std::string>& lines = *shown;
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    std::size_t bars = 0;
    for (const std::string& l : lines) {
        if (l.rfind("[", 0) != 0) continue;
        ++bars;
        EXPECT_NE(l.find(" entries, "), std::string::npos) << all;
        EXPECT_EQ(l.find("Extract"), std::string::npos) << all;
        EXPECT_EQ(l.find("Skipped"), std::string::npos) << all;
    }
    EXPECT_EQ(bars, 1u) << all;
    for (const char* line : {"Starting file extract...", "...Extract finished", "Creating directory: art"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << all;
    EXPECT_NE(all.find("\nSkipped entry 2 art\\sea.txt: "), std::string::npos) << all;
}
#endif

#ifndef _WIN32
// Thousands of entries over one stream of 1 MiB: verify reads it once, and extraction
// writes what the archive says until the disk is full, then stops with status 1 and
// one line, every file it kept whole and no temporary file left. The full disk is a
// tmpfs of 24 MiB (more than the entries being written at once) in a mount namespace
// of its own, skipped where none can be made.
TEST(Cli, EntriesOverOneStreamStopCleanlyOnAFullDisk) {
    TempDir dir;
    const std::string data(1 << 20, 'q');
    const std::string stream = zlibCompress(data, 9);
    constexpr int n = 32767;
    SgaWriter w;
    w.Directories = {{"", 1, 1, 0, n}};
    for (int j = 0; j < n; ++j)
        w.addSharing("e" + std::to_string(j) + ".bin", stream, static_cast<std::int32_t>(data.size()), 264);
    w.writeTo(dir.file("bomb.sga"));

    const ProgramRun v = cli({"verify", dir.file("bomb.sga")});
    EXPECT_EQ(v.Status, 1);
    EXPECT_NE(v.Out.find("entry 32766 e32766.bin: its bytes overlap those of entry 0 e0.bin\n"), std::string::npos);

    fs::create_directory(dir.file("disk"));
    const std::string script =
        "mount -t tmpfs -o size=24m tarrock-test \"$1\" || exit 99\n"
        "\"$2\" extract-all \"$3\" -C \"$1\" -q >/dev/null\n"
        "status=$?\n"
        "cd \"$1/data\" && for f in * .[!.]*; do [ -e \"$f\" ] && echo \"$f $(wc -c < \"$f\")\"; done\n"
        "exit $status\n";
    const ProgramRun r = runProgram("/usr/bin/unshare", {"-rm", "sh", "-c", script, "sh", dir.file("disk"), TARROCK_CLI,
                                                         dir.file("bomb.sga")});
    if (r.Status == 99 || r.Err.find("unshare:") != std::string::npos)
        GTEST_SKIP() << "no mount namespace with a tmpfs here: " << r.Err;
    EXPECT_EQ(r.Status, 1) << r.Err;
    EXPECT_EQ(r.Err.rfind("tarrock-cli: Extraction stopped: ", 0), 0u) << r.Err;
    EXPECT_NE(r.Err.find(": No space left on device ("), std::string::npos) << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    const std::size_t of = r.Err.find(" of 32767 entries extracted)\n");
    ASSERT_NE(of, std::string::npos) << r.Err;
    const int extracted = std::stoi(r.Err.substr(r.Err.rfind('(', of) + 1));
    // The files kept: as many as it says, each whole, and nothing else.
    std::istringstream files(r.Out);
    std::string name;
    std::size_t size = 0;
    int kept = 0;
    while (files >> name >> size) {
        EXPECT_EQ(name.rfind("e", 0), 0u) << name;
        EXPECT_EQ(name.substr(name.size() - 4), ".bin") << name;
        EXPECT_EQ(size, data.size()) << name;
        ++kept;
    }
    EXPECT_GE(kept, 1) << r.Out;
    EXPECT_EQ(kept, extracted) << r.Out;
}
#endif
