#pragma once
// Recognising a compiled Lua chunk by its header: the bytes ESC 'L' 'u' 'a' followed by
// the version byte (0x40 for Lua 4.0, 0x50 for 5.0, 0x51 for 5.1, ...).
#include <string>

namespace corvane {

enum class ChunkKind { Chunk, NotAChunk, Unreadable };

struct ChunkHeader {
    ChunkKind Kind = ChunkKind::Unreadable;
    int Version = 0;  // the version byte when Kind is Chunk
};

// Reads at most the first five bytes of the plain file at path, opened for reading
// only. Unreadable: the file cannot be opened or read, or it is not a plain file (a
// directory, a pipe or a device is never opened for reading).
ChunkHeader readChunkHeader(const std::string& path);

}  // namespace corvane
