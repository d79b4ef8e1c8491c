#include "decompile.h"
namespace corvane {
std::string decompileChunk(const Chunk&) { return ""; }
}
