/*
 * Checks the command line in three stages: parsing words into a request, answering on the
 * terminal, and turning what a trial load showed into an exit status. Parsing and the load check
 * are table driven, with the failing case named in the message. Output goes to real files in a
 * temporary directory, which are read back and compared with the exact text expected. A wrong
 * argument is followed through two stages, since the parsed result is handed straight to the
 * terminal answer.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "command_line.h"
#include "temp_dir.h"

namespace {

// What a call wrote to its two streams, read back from files.
struct Streams {
    // Declared before the two files because members are initialised in order: the directory has to
    // exist when fopen runs.
    TempDir dir;
    // Opened for update, so the text can be read back through the handle it was written with, and
    // in binary, so line ends stay as written.
    std::FILE* out = std::fopen(dir.file("out").c_str(), "w+b");
    std::FILE* err = std::fopen(dir.file("err").c_str(), "w+b");
    // This body runs before the members are destroyed, so both files are closed by the time the
    // directory goes.
    ~Streams() {
        std::fclose(out);
        std::fclose(err);
    }
    // Flushes and rewinds before reading, which leaves the position at the end of the file. The
    // character is held in an int so that a 0xFF byte is not taken for EOF.
    static std::string text(std::FILE* f) {
        std::fflush(f);
        std::rewind(f);
        std::string s;
        for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
        return s;
    }
};

}  // namespace

TEST(TarrockCommandLine, TellsWhatIsAskedAndNamesAWrongArgument) {
    using Ask = TarrockCommandLine::Ask;
    // Help wins even over an unknown option before it, and drops an archive already named. A wrong
    // line likewise leaves the archive empty and carries its reason in the problem text.
    struct Case {
        std::vector<std::string> args;
        Ask what;
        std::string archive, problem;
    } cases[] = {
        {{}, Ask::Window, "", ""},
        {{"a.sga"}, Ask::Window, "a.sga", ""},
        {{"a.sga", "--help"}, Ask::Help, "", ""},
        {{"--bogus", "-h"}, Ask::Help, "", ""},
        {{"--version"}, Ask::Version, "", ""},
        {{"--smoke-test", "x.sga"}, Ask::SmokeTest, "x.sga", ""},
        {{"x.sga", "--smoke-test"}, Ask::SmokeTest, "x.sga", ""},
        // "--" ends the options: names starting with "-" are archives after it.
        {{"--", "-a.sga"}, Ask::Window, "-a.sga", ""},
        {{"--", "--help"}, Ask::Window, "--help", ""},
        {{"--", "--"}, Ask::Window, "--", ""},
        {{"--smoke-test", "--", "-x.sga"}, Ask::SmokeTest, "-x.sga", ""},
        {{"--"}, Ask::Window, "", ""},
        {{"-a.sga"}, Ask::Wrong, "", "unknown option -a.sga"},
        {{"--bogus"}, Ask::Wrong, "", "unknown option --bogus"},
        {{"a.sga", "--", "-b"}, Ask::Wrong, "", "one archive at most: -b is one too many"},
        {{"a", "b"}, Ask::Wrong, "", "one archive at most: b is one too many"},
        {{"--smoke-test"}, Ask::Wrong, "", "--smoke-test needs an archive"},
        {{"--smoke-test", "--"}, Ask::Wrong, "", "--smoke-test needs an archive"},
        {{""}, Ask::Wrong, "", "an archive's name cannot be empty"},
        {{"--", ""}, Ask::Wrong, "", "an archive's name cannot be empty"},
    };
    for (const Case& c : cases) {
        std::string shown;
        // The brackets make empty arguments visible: "--" followed by an empty word shows as
        // [--][].
        for (const std::string& a : c.args) shown += "[" + a + "]";
        const TarrockCommandLine line = ParseTarrockCommandLine(c.args);
        EXPECT_EQ(line.What, c.what) << shown;
        EXPECT_EQ(line.Archive, c.archive) << shown;
        EXPECT_EQ(line.Problem, c.problem) << shown;
    }
}

TEST(TarrockCommandLine, TheTerminalGetsTheUsageTheVersionOrTheProblem) {
    using Ask = TarrockCommandLine::Ask;
    {
        Streams s;
        EXPECT_EQ(AnswerOnTerminal({Ask::Help, {}, {}}, s.out, s.err), 0);
        EXPECT_EQ(Streams::text(s.out), TarrockUsage());
        EXPECT_EQ(Streams::text(s.err), "");
    }
    {
        Streams s;
        EXPECT_EQ(AnswerOnTerminal({Ask::Version, {}, {}}, s.out, s.err), 0);
        EXPECT_EQ(Streams::text(s.out), "tarrock 1.6.0\n");
    }
    {
        Streams s;
        // The hex escape ends at "[", so the argument holds one real escape byte. The expected
        // text has a backslash, "x1b" in its place.
        EXPECT_EQ(AnswerOnTerminal(ParseTarrockCommandLine({"--bogus\x1b[2J"}), s.out, s.err), 2);
        EXPECT_EQ(Streams::text(s.out), "");
        // The argument is named, its control characters shown escaped.
        EXPECT_EQ(Streams::text(s.err), std::string("tarrock: unknown option --bogus\\x1b[2J\n") + TarrockUsage());
    }
    for (const Ask what : {Ask::Window, Ask::SmokeTest}) {
        Streams s;
        // No value means there was nothing to answer here and the caller has to carry on, which
        // differs from an exit status of 0.
        EXPECT_EQ(AnswerOnTerminal({what, "a.sga", {}}, s.out, s.err), std::nullopt);
        EXPECT_EQ(Streams::text(s.out) + Streams::text(s.err), "");
    }
    // The usage tells how to name an archive starting with "-".
    EXPECT_NE(std::string(TarrockUsage()).find("usage: tarrock [--] [ARCHIVE]\n"), std::string::npos);
}

// Passing takes a tree, a whole load and no message box together. Four nodes with one box still
// give 1, and so does a whole load with no nodes. When a load stopped early without a status text,
// a general sentence is printed instead.
TEST(TarrockCommandLine, TheQuickCheckPassesOnlyAWholeLoad) {
    struct Case {
        int nodes, messageBoxes;
        bool loadedWhole;
        const char* status;
        int exitStatus;
        const char* err;
    } cases[] = {
        {4, 0, true, "", 0, ""},
        // A load that stopped early shows a tree and no message box, yet fails.
        {3, 0, false, "/a/cut.sga: load stopped: the entry headers reach past the end", 1,
         "tarrock: /a/cut.sga: load stopped: the entry headers reach past the end\n"},
        {3, 0, false, "", 1, "tarrock: the load stopped early\n"},
        {0, 1, false, "Invalid Archive File: /a/readme.md", 1, ""},  // the box was printed
        {4, 1, true, "", 1, ""},
        {0, 0, true, "", 1, "tarrock: the archive shows no tree\n"},
    };
    for (const Case& c : cases) {
        SmokeTestSeen seen;
        seen.Nodes = c.nodes;
        seen.MessageBoxes = c.messageBoxes;
        seen.LoadedWhole = c.loadedWhole;
        seen.Status = c.status;
        Streams s;
        EXPECT_EQ(SmokeTestStatus(seen, s.err), c.exitStatus) << c.status;
        EXPECT_EQ(Streams::text(s.err), c.err) << c.status;
    }
}
