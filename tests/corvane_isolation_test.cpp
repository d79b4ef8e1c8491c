// The library's built-in decompiler runs apart from the caller: a script that crashes
// it, overflows its stack or keeps it busy past the time limit fails alone, with the
// earlier output kept and nothing left behind, and the next script is decompiled.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "corvane_interface.h"
#include "decompile_script.h"
#include "env_var.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

TEST(BuiltInDecompiler, AScriptThatCrashesOrHangsItFailsAlone) {
    TempDir t;
    EnvVar command(CORVANE_COMMAND_VARIABLE, nullptr);
    EnvVar limit(CORVANE_TIME_LIMIT_VARIABLE, "1");
    struct Case {
        const char* marker;
        std::int32_t status;
        std::int16_t result;
    } cases[] = {
        {"crash", CORVANE_E_FAILED, CORVANE_RESULT_INTERNAL_ERROR},
        {"abort", CORVANE_E_FAILED, CORVANE_RESULT_INTERNAL_ERROR},
        {"deep", CORVANE_E_FAILED, CORVANE_RESULT_INTERNAL_ERROR},
        {"spin", CORVANE_E_TIMEOUT, CORVANE_RESULT_TIMED_OUT},
        {"fine", CORVANE_S_OK, CORVANE_RESULT_OK},
    };
    for (const Case& c : cases) {
        const std::string script = t.file(std::string(c.marker) + ".ship");
        writeFileBytes(script, std::string("\x1bLua\x40\x01\x04\x04\x04", 9) + c.marker);
        writeFileBytes(script + ".lua", "-- earlier\n");
        std::int16_t result = -1;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(corvane::decompileScript(script.c_str(), &result), c.status) << c.marker;
        EXPECT_EQ(result, c.result) << c.marker;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.marker;
        EXPECT_EQ(readFileBytes(script + ".lua"), c.status == CORVANE_S_OK ? "-- decompiled\n" : "-- earlier\n")
            << c.marker;
    }
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(t.path())) files += e.is_regular_file();
    EXPECT_EQ(files, 2 * std::size(cases));  // each script and its output, no temporary file
}

}  // namespace
