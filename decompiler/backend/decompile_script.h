#pragma once
// What the decompiler object does for one script: the work behind DecompileScript of
// corvane_interface.h, as a plain function that tests call directly.
#include <cstdint>
#include <string>

namespace corvane {

// Decompiles the compiled Lua script at path into path + ".lua" (see DecompileScript
// in corvane_interface.h). The command named in CORVANE_DECOMPILER wins; without one,
// the built-in decompiler is used when there is one. *result gets the chunk's version
// byte, or 0. Returns a CORVANE_ status; never throws.
std::int32_t decompileScript(const char* path, std::int16_t* result);

// The time limit per script: CORVANE_TIME_LIMIT in whole seconds when it holds a
// positive number, CORVANE_DEFAULT_TIME_LIMIT otherwise.
int timeLimitSeconds();

}  // namespace corvane
