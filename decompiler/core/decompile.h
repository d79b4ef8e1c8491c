#pragma once
// The decompiler proper: Lua 4.0 source text from a loaded chunk.
#include <string>

#include "chunk.h"

namespace corvane {

// Rebuilds the source of chunk. Statements are placed on the lines the line information
// gives (when kept); without local names, locals are called l_F_S (function F in
// depth-first order with main as 0, stack slot S). Throws ChunkError with kind
// Unsupported when the code has a shape no Lua 4.0 source produces.
std::string decompileChunk(const Chunk& chunk);

}  // namespace corvane
