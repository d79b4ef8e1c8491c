#pragma once
// The reference Lua 4.0 compiler (luac40, the compiler of the official 4.0 release), run
// by tests on texts and chunks. It is a test tool kept beside the project; nothing the
// project builds or ships needs it.
#include <string>

namespace lua40test {

// What one compile gave: the chunk, or the compiler's message.
struct Compiled {
    bool Ok = false;
    std::string Chunk;
    std::string Message;
};

// Why a test cannot run the compiler at path compiler (empty: the build has none, as
// where it cannot run), or "" when it can.
std::string whyNoLua40Compiler(const std::string& compiler);

// Compiles source as the file `name` in a folder of its own, so that the chunk's source
// name is "@name"; stripped: without debug information (-s).
Compiled compileLua40(const std::string& compiler, const std::string& source,
                      const std::string& name, bool stripped);

// The compiler's listing of chunk (-l -p), with the memory addresses it prints removed so
// that two listings of the same chunk are the same text.
std::string listLua40(const std::string& compiler, const std::string& chunk);

}  // namespace lua40test
