#pragma once
// The built-in decompiler in a program of its own, for systems where the library cannot
// fork: the library starts the program for one chunk, so that a chunk that crashes the
// decompiler or keeps it busy ends that program and nothing else.
//
// The program is started as `PROGRAM kChildCommand PATH`. It writes the source to
// standard output and exits with kChildFinished plus the result code
// (CORVANE_RESULT_...); any other end (an exception code, an abort's status) means it
// ended abnormally.
#include <chrono>
#include <string>

#include "platform/subprocess.h"

namespace corvane {

inline constexpr char kChildCommand[] = "--decompile-for-library";
inline constexpr int kChildFinished = 64;  // exit statuses 64 to 127: finished, with the code

// The program's side: decompiles the chunk at path with the built-in decompiler, writes
// the source to standard output and returns the exit status.
int answerAsChild(const std::string& path);

// The library's side: runs program on the chunk at path within limit and returns what it
// gave, as runIsolated would have.
platform::IsolatedResult decompileInChild(const std::string& program, const std::string& path,
                                          std::chrono::milliseconds limit);

// The program decompileScript starts for the built-in decompiler, or "" to run it in a
// forked child (POSIX) or on a thread (Windows without the program). On Windows it is
// corvane.exe beside the library, when that is there.
std::string childProgram();

// Makes childProgram() name program instead, while it is a file ("" for the usual
// choice). For tests.
void useChildProgram(const std::string& program);

}  // namespace corvane
