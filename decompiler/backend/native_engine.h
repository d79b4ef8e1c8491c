#pragma once
// The decompiler built into the library, used when the user names no command.
//
// This is the one seam for a native decompiler: native_engine.cpp is the only file
// that knows whether one is built in and how to call it.
#include <string>

namespace corvane {

// True when a decompiler is built into the library.
bool nativeDecompilerAvailable();

// Decompiles the compiled chunk in bytes into source. Returns CORVANE_RESULT_OK, or the
// kind of failure.
int nativeDecompile(const std::string& bytes, std::string& source);

}  // namespace corvane
