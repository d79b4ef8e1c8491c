#pragma once
// The scripts that the failing built-in decompiler (failing_native_engine.cpp) crashes
// on, overflows its stack on or spins on, between scripts it decompiles: run through
// decompile (by default the library's decompileScript), each fails alone within the
// time limit (CORVANE_TIME_LIMIT=1), the earlier output kept and nothing left behind,
// and the next script is decompiled.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "corvane_interface.h"
#include "decompile_script.h"
#include "temp_dir.h"

using DecompileCall = std::function<std::int32_t(const std::string& path, std::int16_t& result)>;

inline std::int32_t throughTheLibrary(const std::string& path, std::int16_t& result) {
    return corvane::decompileScript(path.c_str(), &result);
}

inline void expectFailingScriptsFailAlone(const TempDir& t, const DecompileCall& decompile = throughTheLibrary) {
    struct Case {
        const char* marker;
        std::int32_t status;
        std::int16_t result;
    } cases[] = {
        {"fine", CORVANE_S_OK, CORVANE_RESULT_OK},
        {"crash", CORVANE_E_FAILED, CORVANE_RESULT_INTERNAL_ERROR},
        {"abort", CORVANE_E_FAILED, CORVANE_RESULT_INTERNAL_ERROR},
        {"deep", CORVANE_E_FAILED, CORVANE_RESULT_INTERNAL_ERROR},
        {"spin", CORVANE_E_TIMEOUT, CORVANE_RESULT_TIMED_OUT},
        {"again", CORVANE_S_OK, CORVANE_RESULT_OK},
    };
    for (const Case& c : cases) {
        const std::string script = t.file(std::string(c.marker) + ".ship");
        writeFileBytes(script, std::string("\x1bLua\x40\x01\x04\x04\x04", 9) + c.marker);
        writeFileBytes(script + ".lua", "-- earlier\n");
        std::int16_t result = -1;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(decompile(script, result), c.status) << c.marker;
        EXPECT_EQ(result, c.result) << c.marker;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.marker;
        // The fake's own text, not the real decompiler's: it went the way under test.
        EXPECT_EQ(readFileBytes(script + ".lua"), c.status == CORVANE_S_OK ? "-- decompiled\n" : "-- earlier\n")
            << c.marker;
    }
    std::size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(t.path())))
        files += e.is_regular_file();
    EXPECT_EQ(files, 2 * std::size(cases));  // each script and its output, no temporary file
}
