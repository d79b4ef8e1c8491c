#pragma once
// The LZSS expander of compressed Homeworld 1 entries. The stream is read most
// significant bit first: a 1 bit and 8 bits of a literal byte; or a 0 bit and a 12-bit
// window position, where 0 ends the stream, else 4 bits L, and L + 2 bytes are copied
// from the window starting at that position. The window is 4,096 bytes, all zero at
// the start; every byte put out (literal or copied) is written at the write position,
// which starts at 1 and wraps at 4,096. A copy may overlap the bytes it produces.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cls_zlib.h"

inline constexpr std::size_t kLzssWindowSize = 4096;

enum class LzssResult {
    Expanded,   // exactly the real size, then the end mark
    TooLong,    // the stream gives more than the real size
    NoEndMark,  // the stream runs out before its end mark
    TooShort,   // the end mark comes before the real size is reached
};

struct LzssOutcome {
    LzssResult Result = LzssResult::Expanded;
    std::int64_t Produced = 0;  // bytes the stream gave before it stopped

    bool ok() const { return Result == LzssResult::Expanded; }
    // What is wrong with a damaged entry of realSize bytes, for a message: "its
    // compressed stream ends without its end mark after 12 of its 40 bytes".
    std::string damage(std::int64_t realSize) const;
};

// The most bytes a stream of n bytes can give: each bit gives at most one byte.
inline std::int64_t LzssMaxExpandedLength(std::int64_t n) { return n * 8; }

// Expands the n bytes at in into out, which ends up holding exactly realSize bytes
// when the result is Expanded, and nothing otherwise. Time is linear in n and in the
// output; out never grows past realSize or LzssMaxExpandedLength(n), so a stored size
// that the stream cannot reach costs no memory. A negative realSize gives TooLong.
LzssOutcome LzssExpand(const unsigned char* in, std::size_t n, std::int64_t realSize, clsZlib::ByteArray& out);
