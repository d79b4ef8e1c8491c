// The library's built-in decompiler runs apart from the caller: a script that crashes
// it, overflows its stack or keeps it busy past the time limit fails alone, with the
// earlier output kept and nothing left behind, and the next script is decompiled.
#include <gtest/gtest.h>

#include "corvane_interface.h"
#include "env_var.h"
#include "failing_scripts.h"
#include "temp_dir.h"

namespace {

TEST(BuiltInDecompiler, AScriptThatCrashesOrHangsItFailsAlone) {
    TempDir t;
    EnvVar command(CORVANE_COMMAND_VARIABLE, nullptr);
    EnvVar limit(CORVANE_TIME_LIMIT_VARIABLE, "1");
    expectFailingScriptsFailAlone(t);
}

}  // namespace
