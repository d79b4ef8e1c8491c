// Fuzz target: chunks of deep nesting and long chains (tests/lua40_shapes.h: nested ifs,
// loops, functions, calls and tables; chains of not, minus, arithmetic, concatenation,
// and/or; elseif chains; and/or whose constants the compiler leaves out), built from the
// input as the reference compiler writes them, through the decompiler library. Each must
// come back as a text or a clear error; a crash (such as the machine stack running out),
// a timeout (time growing faster than the chunk), an allocation beyond the limits or an
// internal error is a finding.
// Input: byte 0 the shape, byte 1 bit 0 stripped, bytes 2-4 the size (little-endian),
// the rest the variant of each level or term; seeds in fuzz/seeds/lua40_shapes_fuzz/.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "corvane.h"
#include "lua40_shapes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lua40test::ShapeSpec spec = lua40test::shapeFromBytes(data, size);
    std::string chunk = lua40test::shapeChunk(spec);
    std::string source, error;
    corvane::Result result = corvane::decompileBytes(chunk, source, error);
    if (result == corvane::resultInternalError) {
        std::fprintf(stderr, "%s of size %d: %s\n", lua40test::shapeName(spec.shape), spec.size, error.c_str());
        std::abort();
    }
    return 0;
}
