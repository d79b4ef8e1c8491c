// Fuzz target: any bytes through the loader, the listing, the summary and the decompiler.
// Bad input must end in a ChunkError; anything else (a crash, another exception, a hang
// or an allocation beyond the input) is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "chunk.h"
#include "decompile.h"
#include "listing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        corvane::Chunk chunk = corvane::loadChunk(data, size);
        std::string listing = corvane::listChunk(chunk);
        std::string info = corvane::describeChunk(chunk);
        std::string source = corvane::decompileChunk(chunk);
        (void)listing;
        (void)info;
        (void)source;
    } catch (const corvane::ChunkError&) {
    }
    return 0;
}
