// The corvane command: its outputs and exit statuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "run_program.h"
#include "temp_dir.h"

namespace {

const std::string corpusDir = CORVANE_CORPUS_DIR;
const std::string program = CORVANE_PROGRAM;

struct RunResult {
    int status;
    std::string out, err;
};

// Runs the command with args split at spaces (no shell), on every build.
RunResult run(const TempDir&, const std::string& args) {
    // Words are cut at white space with no quoting, so a path containing a blank would arrive as
    // several arguments. An empty string gives no arguments at all.
    std::vector<std::string> words;
    std::istringstream in(args);
    for (std::string w; in >> w;) words.push_back(w);
    ProgramRun r = runProgram(program, words);
    return {r.Status, printedLines(r.Out), printedLines(r.Err)};
}

TEST(CorvaneCommand, UsageErrorsExitTwo) {
    TempDir dir;
    // The empty string is the call without arguments, and the last case ends where -o still needs
    // its value. Usage goes to the error stream with status 2 here, but to standard output with
    // status 0 when help is asked for.
    for (const char* args : {"", "frobnicate x", "decompile", "list", "info a b",
                             "decompile a -o"}) {
        RunResult r = run(dir, args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find("usage: corvane"), std::string::npos) << args;
        EXPECT_TRUE(r.out.empty()) << args;
    }
    RunResult help = run(dir, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("corvane decompile FILE"), std::string::npos);
    RunResult version = run(dir, "--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "corvane 1.0.0\n");
}

TEST(CorvaneCommand, DecompileOneFileToStandardOutput) {
    TempDir dir;
    RunResult r = run(dir, "decompile " + corpusDir + "/08_functions.luac");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("function add(a, b)\n  return a + b\nend"), std::string::npos) << r.out;
    EXPECT_TRUE(r.err.empty());
}

TEST(CorvaneCommand, ListAndInfo) {
    TempDir dir;
    RunResult list = run(dir, "list " + corpusDir + "/01_assign.luac");
    EXPECT_EQ(list.status, 0);
    // The listing is compared in full with the stored one, so a change to its format needs a new
    // .lst file in the corpus.
    EXPECT_EQ(list.out, readFileBytes(corpusDir + "/01_assign.lst"));
    RunResult info = run(dir, "info " + corpusDir + "/10_upvalues.stripped.luac");
    EXPECT_EQ(info.status, 0);
    EXPECT_NE(info.out.find("debug information: stripped"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("functions: 6"), std::string::npos) << info.out;
}

TEST(CorvaneCommand, FailingInputsExitOneAndNameFileAndReason) {
    TempDir dir;
    writeFileBytes(dir.file("text.luac"), "print(1)\n");
    std::string v51 = readFileBytes(corpusDir + "/01_assign.luac");
    // Index 4 is the version byte, directly after the four-byte signature. The rest stays a real
    // chunk, so the version alone causes the refusal. Its two hex digits are the major and minor
    // number: 0x51 is reported as 5.1.
    v51[4] = char(0x51);
    writeFileBytes(dir.file("v51.luac"), v51);
    struct Case {
        std::string args, fragment;
    };
    // A vector, so that the pipe cases can be added where mkfifo exists. For the file that does
    // not exist, the path alone is looked for, not the wording of the reason.
    std::vector<Case> cases = {
        {"decompile " + dir.file("text.luac"), dir.file("text.luac") + ": not a Lua chunk"},
        {"decompile " + dir.file("v51.luac"), "Lua 5.1 chunk: not supported"},
        {"list " + dir.file("v51.luac"), dir.file("v51.luac") + ": Lua 5.1 chunk"},
        {"info " + dir.file("none.luac"), dir.file("none.luac")},
        {"decompile " + dir.path(), dir.path() + ": is a directory"},
    };
#ifndef _WIN32
    // Only a regular file is read: a pipe is refused at once, not waited on.
    ASSERT_EQ(mkfifo(dir.file("pipe.luac").c_str(), 0600), 0);
    cases.push_back({"decompile " + dir.file("pipe.luac"), dir.file("pipe.luac") + ": not a regular file"});
    cases.push_back({"list " + dir.file("pipe.luac"), dir.file("pipe.luac") + ": not a regular file"});
#endif
    for (const Case& c : cases) {
        RunResult r = run(dir, c.args);
        // Status 1 means an input failed, as opposed to 2 for a command line that was wrong.
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_NE(r.err.find(c.fragment), std::string::npos) << r.err;
    }
}

TEST(CorvaneCommand, SeveralFilesGoBesideTheirInputsOrIntoTheOutputDirectory) {
    TempDir dir;
    std::string a = dir.file("a.luac"), b = dir.file("b.luac"), bad = dir.file("bad.luac");
    writeFileBytes(a, readFileBytes(corpusDir + "/01_assign.luac"));
    writeFileBytes(b, readFileBytes(corpusDir + "/05_loops.luac"));
    writeFileBytes(bad, "junk");
    // The bad file stands between two good ones: the run has to go on past it and still write the
    // second output, while the status of the whole run stays 1.
    RunResult r = run(dir, "decompile " + a + " " + bad + " " + b);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(bad), std::string::npos);
    // Files are read back raw, so the carriage return is part of the expected text. Output from
    // the streams passes through printedLines first and is matched with plain line feeds.
    EXPECT_NE(readFileBytes(a + ".lua").find("local x = 42\r\n"), std::string::npos);
    EXPECT_NE(readFileBytes(b + ".lua").find("while i < 10 do"), std::string::npos);
    EXPECT_TRUE(readFileBytes(bad + ".lua").empty());
    std::string outDir = dir.file("out");
    ASSERT_TRUE(std::filesystem::create_directory(outDir));
    // When -o names an existing directory, the output takes the full input name plus ".lua", so
    // a.luac becomes out/a.luac.lua.
    EXPECT_EQ(run(dir, "decompile " + a + " " + b + " -o " + outDir).status, 0);
    EXPECT_EQ(readFileBytes(outDir + "/a.luac.lua"), readFileBytes(a + ".lua"));
    // Removes the result of the previous run, so the next check can succeed only if a single input
    // is also written into the directory.
    std::remove((outDir + "/b.luac.lua").c_str());
    EXPECT_EQ(run(dir, "decompile " + b + " -o " + outDir).status, 0);
    EXPECT_EQ(readFileBytes(outDir + "/b.luac.lua"), readFileBytes(b + ".lua"));
    // With one input and a path that is not a directory, -o names the output file itself.
    EXPECT_EQ(run(dir, "decompile " + a + " -o " + dir.file("one.lua")).status, 0);
    EXPECT_EQ(readFileBytes(dir.file("one.lua")), readFileBytes(a + ".lua"));
    // Two inputs cannot share one output file, so -o has to be an existing directory here. The
    // directory is not created for the caller, and the run fails with 1.
    EXPECT_EQ(run(dir, "decompile " + a + " " + b + " -o " + dir.file("nodir")).status, 1);
}

}  // namespace
