#include "lzss.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned kLiteralBits = 9;   // flag + byte
constexpr unsigned kEndMarkBits = 13;  // flag + position 0
constexpr unsigned kMatchBits = 17;    // flag + position + length
constexpr std::size_t kMinMatch = 2;

// Bits of the stream, most significant first, in a 64-bit accumulator whose top bit
// is the next one.
class BitReader {
public:
    BitReader(const unsigned char* in, std::size_t n) : in_(in), end_(in + n) {}

    // Tops the accumulator up to at least 57 bits while bytes remain; returns the number
    // of bits it holds.
    unsigned fill() {
        if (end_ - in_ >= 8 && bits_ <= 56) {
            // Whole bytes that fit below the held bits, taken in one load.
            std::uint64_t next = 0;
            for (int i = 0; i < 8; ++i) next = (next << 8) | in_[i];
            const unsigned take = (64 - bits_) / 8;
            acc_ |= (next >> (64 - 8 * take)) << (64 - bits_ - 8 * take);
            in_ += take;
            bits_ += 8 * take;
            return bits_;
        }
        while (bits_ <= 56 && in_ < end_) {
            acc_ |= static_cast<std::uint64_t>(*in_++) << (56 - bits_);
            bits_ += 8;
        }
        return bits_;
    }
    std::uint64_t peek() const { return acc_; }
    void skip(unsigned n) {
        acc_ <<= n;
        bits_ -= n;
    }

private:
    const unsigned char* in_;
    const unsigned char* end_;
    std::uint64_t acc_ = 0;
    unsigned bits_ = 0;
};

// Puts out length bytes copied from window position: output byte k sits at window
// position (k + 1) mod 4096, so that position holds the byte put out distance bytes
// ago, or the window's initial zero. o holds t bytes and room for length more.
void copyFromWindow(unsigned char* o, std::size_t t, std::size_t position, std::size_t length) {
    std::size_t distance = (t + 1 - position) & (kLzssWindowSize - 1);
    if (distance == 0) distance = kLzssWindowSize;
    unsigned char* dst = o + t;
    if (distance > t) {
        // The copy starts in the window's initial zeros.
        for (std::size_t i = 0; i < length; ++i) dst[i] = t + i >= distance ? o[t + i - distance] : 0;
        return;
    }
    const unsigned char* src = dst - distance;
    if (distance >= length) {
        std::memcpy(dst, src, length);
    } else if (distance == 1) {
        std::memset(dst, *src, length);  // a run of the last byte
    } else {
        // Overlapping: a pattern of distance bytes, repeated a whole pattern at a time.
        for (std::size_t done = 0; done < length; done += distance)
            std::memcpy(dst + done, src + done, std::min(distance, length - done));
    }
}

}  // namespace

std::string LzssOutcome::damage(std::int64_t realSize) const {
    const std::string of = std::to_string(Produced) + " of its " + std::to_string(realSize) + " bytes";
    switch (Result) {
    case LzssResult::Expanded:
        return {};
    case LzssResult::TooLong:
        return "its compressed stream gives more than its " + std::to_string(realSize) + " bytes";
    case LzssResult::NoEndMark:
        return "its compressed stream ends without its end mark after " + of;
    case LzssResult::TooShort:
        return "its compressed stream ends after " + of;
    }
    return {};
}

LzssOutcome LzssExpand(const unsigned char* in, std::size_t n, std::int64_t realSize, clsZlib::ByteArray& out) {
    // No stream of n bytes reaches past the cap, so out is sized by it, never by a
    // stored size the stream cannot give.
    const std::int64_t cap = std::clamp<std::int64_t>(realSize, 0, LzssMaxExpandedLength(static_cast<std::int64_t>(n)));
    clsZlib::resizeForFill(out, static_cast<std::size_t>(cap));
    unsigned char* const o = out.data();
    const auto limit = static_cast<std::size_t>(cap);
    std::size_t t = 0;  // bytes put out
    BitReader bits(in, n);

    auto stop = [&](LzssResult r) {
        out.clear();
        return LzssOutcome{r, static_cast<std::int64_t>(t)};
    };
    for (;;) {
        // Any token fits in 17 bits, so tokens are taken without refilling while that
        // many are held; the checks against held only matter at the stream's end.
        unsigned held = bits.fill();
        do {
            if (held < kLiteralBits) return stop(LzssResult::NoEndMark);
            const std::uint64_t a = bits.peek();
            if (a >> 63) {
                if (t == limit) return stop(LzssResult::TooLong);
                o[t++] = static_cast<unsigned char>(a >> 55);
                bits.skip(kLiteralBits);
                held -= kLiteralBits;
                continue;
            }
            if (held < kEndMarkBits) return stop(LzssResult::NoEndMark);
            const auto position = static_cast<std::size_t>((a >> 51) & 0xFFF);
            if (position == 0) {
                if (static_cast<std::int64_t>(t) < realSize) return stop(LzssResult::TooShort);
                if (static_cast<std::int64_t>(t) > realSize) return stop(LzssResult::TooLong);  // realSize < 0
                return {LzssResult::Expanded, static_cast<std::int64_t>(t)};
            }
            if (held < kMatchBits) return stop(LzssResult::NoEndMark);
            const std::size_t length = static_cast<std::size_t>((a >> 47) & 0xF) + kMinMatch;
            bits.skip(kMatchBits);
            held -= kMatchBits;
            if (length > limit - t) return stop(LzssResult::TooLong);
            copyFromWindow(o, t, position, length);
            t += length;
        } while (held >= kMatchBits);
    }
}
