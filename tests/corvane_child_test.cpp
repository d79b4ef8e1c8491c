// The library's built-in decompiler run in a program of its own (corvane.exe beside the
// library on Windows): the source comes back byte for byte with the decompiler's own
// result code; a program that crashes, overflows its stack or keeps busy past the time
// limit costs that one script, the earlier output kept and nothing left behind, and the
// next script is decompiled.
#include <gtest/gtest.h>

#include "corvane.h"
#include "corvane_interface.h"
#include "decompile_script.h"
#include "env_var.h"
#include "failing_scripts.h"
#include "native_child.h"
#include "platform/com.h"
#include "platform/fs.h"
#include "temp_dir.h"

namespace {

std::string besideTests(const std::string& program) {
    return platform::com::executableDirectory() + platform::kPathSeparator + program;
}

// Names the decompiler program for the life of the object.
class ChildProgram {
public:
    explicit ChildProgram(const std::string& program) { corvane::useChildProgram(program); }
    ~ChildProgram() { corvane::useChildProgram(""); }
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;
};

}  // namespace

TEST(DecompilerProgram, AScriptThatCrashesOrHangsItFailsAlone) {
    TempDir t;
    EnvVar command(CORVANE_COMMAND_VARIABLE, nullptr);
    EnvVar limit(CORVANE_TIME_LIMIT_VARIABLE, "1");
    ChildProgram failing(besideTests(FAILING_CHILD));
    ASSERT_EQ(corvane::childProgram(), besideTests(FAILING_CHILD));
    expectFailingScriptsFailAlone(t);
}

TEST(DecompilerProgram, GivesTheSourceAndResultCodeOfTheBuiltInDecompiler) {
    TempDir t;
    EnvVar command(CORVANE_COMMAND_VARIABLE, nullptr);
    ChildProgram real(besideTests(CORVANE_PROGRAM));
    const std::string chunk = readFileBytes(std::string(CORVANE_CORPUS_DIR) + "/05_loops.luac");
    ASSERT_FALSE(chunk.empty());
    std::string expected, error;
    ASSERT_EQ(corvane::decompileBytes(chunk, expected, error), corvane::resultOk) << error;
    struct Case {
        const char* name;
        std::string bytes;
        std::int32_t status;
        std::int16_t result;
        std::string output;  // "" for the earlier output kept
    } cases[] = {
        {"whole", chunk, CORVANE_S_OK, CORVANE_RESULT_OK, expected},
        {"cut short", chunk.substr(0, chunk.size() / 2), CORVANE_E_FAILED, CORVANE_RESULT_DAMAGED_CHUNK, ""},
        {"other number format", std::string("\x1bLua\x40\x01\x04\x04\x08", 9) + chunk.substr(9), CORVANE_E_FAILED,
         CORVANE_RESULT_UNSUPPORTED_VERSION, ""},
    };
    for (const Case& c : cases) {
        const std::string script = t.file(std::string(c.name) + ".ship");
        writeFileBytes(script, c.bytes);
        writeFileBytes(script + ".lua", "-- earlier\n");
        std::int16_t result = -1;
        EXPECT_EQ(corvane::decompileScript(script.c_str(), &result), c.status) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(readFileBytes(script + ".lua"), c.output.empty() ? "-- earlier\n" : c.output) << c.name;
    }
}

TEST(DecompilerProgram, IsCorvaneBesideTheLibraryOnWindowsElseTheLibraryWorksAlone) {
    EXPECT_EQ(corvane::childProgram(), platform::kIsolationContainsCrashes ? "" : besideTests(std::string("corvane") + platform::kProgramSuffix));
    // A program that is not there is not used: the decompiler runs without it.
    TempDir t;
    EnvVar command(CORVANE_COMMAND_VARIABLE, nullptr);
    ChildProgram missing(t.file("no-such-program"));
    EXPECT_EQ(corvane::childProgram(), "");
    const std::string chunk = readFileBytes(std::string(CORVANE_CORPUS_DIR) + "/01_assign.luac");
    const std::string script = t.file("a.ship");
    writeFileBytes(script, chunk);
    std::int16_t result = -1;
    EXPECT_EQ(corvane::decompileScript(script.c_str(), &result), CORVANE_S_OK);
    EXPECT_EQ(result, CORVANE_RESULT_OK);
    std::string expected, error;
    corvane::decompileBytes(chunk, expected, error);
    EXPECT_EQ(readFileBytes(script + ".lua"), expected);
}
