/*
 * Builds signed integers byte by byte, lowest address first, so host byte order and pointer
 * alignment don't matter.
 */
#pragma once
// Little-endian integers of the archive layouts.
#include <cstdint>
#include <cstring>

inline std::int16_t readInt16(const unsigned char* p) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

inline std::int32_t readInt32(const unsigned char* p) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                     (static_cast<std::uint32_t>(p[2]) << 16) |
                                     (static_cast<std::uint32_t>(p[3]) << 24));
}

inline std::int64_t readInt64(const unsigned char* p) {
    std::uint64_t v = 0;
    // Runs from the top byte down: each shift makes room for the next lower one.
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return static_cast<std::int64_t>(v);
}
