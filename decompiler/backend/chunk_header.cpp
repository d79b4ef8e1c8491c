#include "chunk_header.h"

#include "platform/errors.h"
#include "platform/fs.h"

namespace corvane {

ChunkHeader readChunkHeader(const std::string& path) {
    ChunkHeader out;
    unsigned char head[5] = {};
    std::size_t got = 0;
    try {
        platform::InputFile in(path);  // a plain file only: a pipe or device is refused unopened
        got = in.readSomeAt(0, head, sizeof head);
    } catch (const platform::IoError&) {
        return out;
    }
    if (got == sizeof head && head[0] == 0x1B && head[1] == 'L' && head[2] == 'u' && head[3] == 'a') {
        out.Kind = ChunkKind::Chunk;
        out.Version = head[4];
    } else {
        out.Kind = ChunkKind::NotAChunk;
    }
    return out;
}

}  // namespace corvane
