// Our decompiler backend: command splitting, chunk recognition, running the named
// command into path + ".lua", failures that keep earlier output, and the library
// itself loaded through the binding.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "chunk_header.h"
#include "command_words.h"
#include "corvane_interface.h"
#include "decompile_script.h"
#include "decompiler_binding.h"
#include "env_var.h"
#include "script_tree.h"

namespace fs = std::filesystem;
using corvane::splitCommandWords;

namespace {

struct SplitCase {
    const char* Text;
    std::vector<std::string> Words;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of SplitCase.
// Failure messages then show the command text instead of raw bytes.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.Text; }

class Split : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Split, LikeAShellWithoutExpansion) {
    auto words = splitCommandWords(GetParam().Text);
    // Stops the test here when splitting was refused, because the next line dereferences the
    // result.
    ASSERT_TRUE(words) << GetParam().Text;
    EXPECT_EQ(*words, GetParam().Words);
}

// Blanks outside quotes separate words, and quotes next to plain text join it, so pre'mid'"post"
// is one word. Empty quotes still make an empty word. Inside double quotes a backslash escapes a
// quote but stays in front of an n. Characters special to a shell are ordinary text: "$HOME;rm"
// comes out as a single word.
INSTANTIATE_TEST_SUITE_P(
    Cases, Split,
    ::testing::Values(SplitCase{"java -jar dec.jar", {"java", "-jar", "dec.jar"}},
                      SplitCase{"  spaced\t\tout  ", {"spaced", "out"}},
                      SplitCase{"'/opt/my tools/dec' --flag", {"/opt/my tools/dec", "--flag"}},
                      SplitCase{"\"a \\\"b\\\" c\"", {"a \"b\" c"}},
                      SplitCase{"\"keep \\n as is\"", {"keep \\n as is"}},
                      SplitCase{"a\\ b c", {"a b", "c"}},
                      SplitCase{"x '' \"\" y", {"x", "", "", "y"}},
                      SplitCase{"pre'mid'\"post\"", {"premidpost"}},
                      SplitCase{"echo $HOME;rm -rf ~ | cat", {"echo", "$HOME;rm", "-rf", "~", "|", "cat"}},
                      SplitCase{"", {}}));

TEST(Split, UnclosedQuotesAndALoneBackslashAreRefused) {
    // The last text reads x "y\" once C++ has taken its escapes: the backslash makes the final
    // quote part of the word, so the opening quote is never closed.
    for (const char* bad : {"'open", "\"open", "a\\", "x \"y\\\""}) EXPECT_FALSE(splitCommandWords(bad)) << bad;
}

class Backend : public ::testing::Test {
protected:
    std::string chunk(const std::string& name, char version = 0x40) {
        std::string p = t.file(name);
        writeFileBytes(p, std::string("\x1bLua", 4) + version + std::string("\x01\x04\x04\x04", 4));
        return p;
    }
    // Files of the directory other than the given ones (temporary files left behind).
    std::vector<std::string> strays(std::initializer_list<std::string> known) {
        // Looks at the top level of the directory alone. A known name that is absent is not
        // reported, so tests that expect an output check for it separately.
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(t.path())) {
            std::string n = e.path().filename().string();
            if (std::find(known.begin(), known.end(), n) == known.end()) out.push_back(n);
        }
        return out;
    }
    std::int32_t run(const std::string& path, std::int16_t* result = nullptr) {
        // Starts from a value set here, so a call that leaves the result unwritten hands -5 back
        // to the test.
        std::int16_t r = -5;
        std::int32_t s = corvane::decompileScript(path.c_str(), &r);
        if (result) *result = r;
        return s;
    }
    TempDir t;
    // Made anew for each test, so a limit in the environment of the person running the tests does
    // not decide the outcome. A test that needs a limit adds its own object, which is destroyed
    // before this one.
    EnvVar limit{CORVANE_TIME_LIMIT_VARIABLE, nullptr};
};

TEST_F(Backend, RecognisesChunksByHeaderAndTellsTheVersion) {
    struct Case {
        std::string Bytes;
        corvane::ChunkKind Kind;
        int Version;
    } cases[] = {
        {std::string("\x1bLua\x40rest", 9), corvane::ChunkKind::Chunk, 0x40},
        {std::string("\x1bLua\x51", 5), corvane::ChunkKind::Chunk, 0x51},
        {std::string("\x1bLua", 4), corvane::ChunkKind::NotAChunk, 0},
        {"-- plain source\n", corvane::ChunkKind::NotAChunk, 0},
        {"", corvane::ChunkKind::NotAChunk, 0},
    };
    for (const Case& c : cases) {
        writeFileBytes(t.file("f"), c.Bytes);
        auto h = corvane::readChunkHeader(t.file("f"));
        EXPECT_EQ(h.Kind, c.Kind) << c.Bytes;
        // The zero versions in the table are fillers for files that are not chunks, so they are
        // not compared.
        if (c.Kind == corvane::ChunkKind::Chunk) {
            EXPECT_EQ(h.Version, c.Version);
        }
    }
    // Unreadable is kept apart from NotAChunk: a directory, a missing file and a pipe give no
    // content to judge, whereas an empty regular file was read and found not to be a chunk.
    EXPECT_EQ(corvane::readChunkHeader(t.path()).Kind, corvane::ChunkKind::Unreadable);
    EXPECT_EQ(corvane::readChunkHeader(t.file("missing")).Kind, corvane::ChunkKind::Unreadable);
    ASSERT_EQ(mkfifo(t.file("pipe").c_str(), 0600), 0);  // must not wait for a writer
    EXPECT_EQ(corvane::readChunkHeader(t.file("pipe")).Kind, corvane::ChunkKind::Unreadable);
}

TEST_F(Backend, NotAChunkIsLeftAloneWithAFailingStatus) {
    // This command would print something if it ran, so a text.ship.lua beside the script would
    // give it away in the check for strays.
    EnvVar cmd(CORVANE_COMMAND_VARIABLE, "sh -c 'echo out' x");
    writeFileBytes(t.file("text.ship"), "-- source\n");
    std::int16_t result;
    EXPECT_EQ(run(t.file("text.ship"), &result), CORVANE_E_NOT_A_CHUNK);
    EXPECT_EQ(result, CORVANE_RESULT_NOT_A_CHUNK);
    EXPECT_EQ(readFileBytes(t.file("text.ship")), "-- source\n");
    EXPECT_TRUE(strays({"text.ship"}).empty());
    EXPECT_EQ(corvane::decompileScript(nullptr, &result), CORVANE_E_INVALIDARG);
}

TEST_F(Backend, WithoutACommandTheBuiltInDecompilerRuns) {
    EnvVar cmd(CORVANE_COMMAND_VARIABLE, nullptr);
    // A real chunk: decompiled beside itself, the chunk untouched.
    const std::string chunkBytes = readFileBytes(std::string(CORVANE_CORPUS_DIR) + "/04_if.luac");
    ASSERT_FALSE(chunkBytes.empty());
    const std::string good = t.file("good.ship");
    writeFileBytes(good, chunkBytes);
    std::int16_t result = -1;
    EXPECT_EQ(run(good, &result), CORVANE_S_OK);
    EXPECT_EQ(result, CORVANE_RESULT_OK);
    EXPECT_EQ(readFileBytes(good), chunkBytes);
    EXPECT_NE(readFileBytes(good + ".lua").find("if "), std::string::npos);

    // Failures say what kind they are and leave an earlier output in place.
    writeFileBytes(good + ".lua", "earlier");
    writeFileBytes(good, chunkBytes.substr(0, chunkBytes.size() / 2));
    EXPECT_EQ(run(good, &result), CORVANE_E_FAILED);
    EXPECT_EQ(result, CORVANE_RESULT_DAMAGED_CHUNK);
    EXPECT_EQ(readFileBytes(good + ".lua"), "earlier");
    EXPECT_EQ(run(chunk("five.ship", 0x50), &result), CORVANE_E_FAILED);
    EXPECT_EQ(result, CORVANE_RESULT_UNSUPPORTED_VERSION);
    EnvVar blank(CORVANE_COMMAND_VARIABLE, "   ");
    EXPECT_EQ(run(chunk("a.ship"), &result), CORVANE_E_FAILED);
    EXPECT_EQ(result, CORVANE_RESULT_DAMAGED_CHUNK);
    EXPECT_TRUE(strays({"a.ship", "five.ship", "good.ship", "good.ship.lua"}).empty());
}

// With sh -c, the word after the script becomes $0 and the next one $1. Here $0 is the quoted
// "first arg" and $1 the appended path, so the output shows that the path arrived as one word
// despite its space and both kinds of quotes.
TEST_F(Backend, RunsTheCommandWithThePathAppendedAndWritesItsOutput) {
    makeTree(t.path(), {"dir with space/"});
    std::string p = t.file("dir with space/it's \"odd\".ship");
    writeFileBytes(p, std::string("\x1bLua\x40\x01", 6));
    std::string before = readFileBytes(p);
    EnvVar cmd(CORVANE_COMMAND_VARIABLE, "sh -c 'printf \"%s|%s\" \"$0\" \"$1\"' 'first arg'");
    std::int16_t result;
    EXPECT_EQ(run(p, &result), CORVANE_S_OK);
    EXPECT_EQ(result, CORVANE_RESULT_OK);
    EXPECT_EQ(readFileBytes(p + ".lua"), "first arg|" + p);
    EXPECT_EQ(readFileBytes(p), before);
    // The output must be readable by its owner, whatever permissions it was given while it was
    // being written.
    EXPECT_EQ(fs::status(p + ".lua").permissions() & fs::perms::owner_read, fs::perms::owner_read);
}

TEST_F(Backend, NoShellSeesTheCommand) {
    std::string p = chunk("a.ship");
    // With a shell, the semicolon, the backquotes and the redirection would all take effect. Run
    // directly, echo receives them as words and prints them back joined by single spaces, with the
    // path last.
    EnvVar cmd(CORVANE_COMMAND_VARIABLE, "echo $HOME;touch injected `id` > redirected");
    EXPECT_EQ(run(p), CORVANE_S_OK);
    EXPECT_EQ(readFileBytes(p + ".lua"), "$HOME;touch injected `id` > redirected " + p + "\n");
    EXPECT_TRUE(strays({"a.ship", "a.ship.lua"}).empty());
}

TEST_F(Backend, ARelativePathThatLooksLikeAnOptionStaysAPath) {
    chunk("-n.ship");
    std::string here = fs::current_path().string();
    // The path has to be relative for this test, so the working directory is changed. It belongs
    // to the whole process, so it is put back before the final check. Without the "./" in front, a
    // command could read a name starting with "-" as an option.
    fs::current_path(t.path());
    EnvVar cmd(CORVANE_COMMAND_VARIABLE, "echo");
    EXPECT_EQ(run("-n.ship"), CORVANE_S_OK);
    std::string out = readFileBytes(t.file("-n.ship.lua"));
    fs::current_path(here);
    EXPECT_EQ(out, "./-n.ship\n");
}

TEST_F(Backend, FailuresKeepTheEarlierOutputAndLeaveNoTemporaryFile) {
    std::string p = chunk("a.ship");
    writeFileBytes(p + ".lua", "-- earlier output\n");
    // Covers a command that exits with 3 after partial output, one that kills itself by signal,
    // and one that succeeds but prints nothing. Then come two that cannot be started, by full path
    // and by search, and one that cannot be split into words.
    struct Case {
        const char* Command;
        std::int32_t Status;
    } cases[] = {
        {"sh -c 'echo partial; exit 3' x", CORVANE_E_FAILED},
        {"sh -c 'kill -9 $$' x", CORVANE_E_FAILED},
        {"true", CORVANE_E_EMPTY_OUTPUT},
        {"/nonexistent/decompiler --x", CORVANE_E_START},
        {"no-such-program-anywhere-on-path", CORVANE_E_START},
        {"'unclosed", CORVANE_E_BAD_COMMAND},
    };
    for (const Case& c : cases) {
        // Set anew in each round, so the previous command is gone before the next one is tried.
        EnvVar cmd(CORVANE_COMMAND_VARIABLE, c.Command);
        EXPECT_EQ(run(p), c.Status) << c.Command;
        EXPECT_EQ(readFileBytes(p + ".lua"), "-- earlier output\n") << c.Command;
        EXPECT_TRUE(strays({"a.ship", "a.ship.lua"}).empty()) << c.Command;
    }
}

TEST_F(Backend, AScriptThatRunsTooLongIsStoppedWithItsChildren) {
    std::string p = chunk("a.ship");
    EnvVar lim(CORVANE_TIME_LIMIT_VARIABLE, "1");
    // The shell has one sleep in the background and one in the foreground. With a limit of 1
    // second, the bound of 5 leaves room for a slow machine, yet a call that waited for either
    // 30-second sleep would exceed it.
    EnvVar cmd(CORVANE_COMMAND_VARIABLE, "sh -c 'sleep 30 & sleep 30; echo late' x");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run(p), CORVANE_E_TIMEOUT);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(fs::exists(p + ".lua"));
    EXPECT_TRUE(strays({"a.ship"}).empty());
}

// A command that leaves a child running in the background: the call returns with what
// was written until the command exited, and nothing reaches the output afterwards.
TEST_F(Backend, ABackgroundChildWritesNothingAfterTheCallReturns) {
    std::string p = chunk("a.ship");
    // The shell prints "now" and exits at once, while its child starts writing after 0.2 seconds.
    // The pause of 500 milliseconds below reaches well past that point, so the second read would
    // catch a child still connected to the output file.
    EnvVar cmd(CORVANE_COMMAND_VARIABLE, "sh -c '(sleep 0.2; while :; do echo late; sleep 0.01; done) & echo now' x");
    EXPECT_EQ(run(p), CORVANE_S_OK);
    EXPECT_EQ(readFileBytes(p + ".lua"), "now\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // when the child would have written
    EXPECT_EQ(readFileBytes(p + ".lua"), "now\n");
    EXPECT_TRUE(strays({"a.ship", "a.ship.lua"}).empty());
}

TEST(TimeLimit, TakesAPositiveWholeNumberOfSeconds) {
    struct Case {
        const char* Text;
        // The whole text has to be a number, so "2x" is not read as 2. Zero, negative and empty
        // values fall back to the default instead of meaning no limit.
        int Seconds;
    } cases[] = {{"5", 5}, {"0", CORVANE_DEFAULT_TIME_LIMIT}, {"-3", CORVANE_DEFAULT_TIME_LIMIT},
                 {"2x", CORVANE_DEFAULT_TIME_LIMIT}, {"", CORVANE_DEFAULT_TIME_LIMIT}};
    for (const Case& c : cases) {
        EnvVar v(CORVANE_TIME_LIMIT_VARIABLE, c.Text);
        EXPECT_EQ(corvane::timeLimitSeconds(), c.Seconds) << c.Text;
    }
}

TEST_F(Backend, TheLoadedLibraryDecompilesThroughTheCommand) {
    std::string p = chunk("b.wepn", 0x50);
    EnvVar cmd(CORVANE_COMMAND_VARIABLE, "sh -c 'echo \"-- from $1\"' decompiler");
    auto object = mirelund::createCorvaneDecompiler();
    std::int16_t result = 0;
    EXPECT_EQ(object->DecompileScript(p, -1, 0, result), CORVANE_S_OK);
    EXPECT_EQ(result, CORVANE_RESULT_OK);
    EXPECT_EQ(readFileBytes(p + ".lua"), "-- from " + p + "\n");
}

}  // namespace
