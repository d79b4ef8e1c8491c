/*
 * Writes a bit stream of literals and copies, replaying each token on its own window as it goes,
 * and builds a greedy compressor on top. The compressor searches that window through linked lists
 * of positions grouped by byte value. After each token the lists must be updated before the next
 * search, since the token has overwritten window bytes.
 */
#include "lzss_encoder.h"

#include <stdexcept>

namespace {

constexpr std::size_t kWindow = 4096;
constexpr std::size_t kMaxCopy = 17;
constexpr std::size_t kCandidates = 512;  // window positions tried per step

}  // namespace

LzssStreamWriter::LzssStreamWriter() : window_(kWindow, 0) {}

// A zero byte is appended whenever the bit count reaches a multiple of 8, so unused low bits stay
// zero. The literal 0x41 on an empty stream gives 1 0100 0001, stored as A0 80.
void LzssStreamWriter::bits(std::uint32_t value, unsigned count) {
    for (unsigned i = count; i-- > 0;) {
        if (bitCount_ % 8 == 0) stream_.push_back('\0');
        if ((value >> i) & 1) stream_.back() = static_cast<char>(stream_.back() | (0x80 >> (bitCount_ % 8)));
        ++bitCount_;
    }
}

void LzssStreamWriter::put(unsigned char byte) {
    window_[position_] = byte;
    position_ = (position_ + 1) % kWindow;
    expanded_.push_back(static_cast<char>(byte));
}

void LzssStreamWriter::literal(unsigned char byte) {
    bits(1, 1);
    bits(byte, 8);
    put(byte);
}

void LzssStreamWriter::copy(std::size_t position, std::size_t length) {
    // Position 0 is refused because a 0 bit followed by twelve zeros is the end mark.
    if (position == 0 || position >= kWindow || length < 2 || length > kMaxCopy)
        throw std::invalid_argument("no such copy");
    bits(0, 1);
    bits(static_cast<std::uint32_t>(position), 12);
    bits(static_cast<std::uint32_t>(length - 2), 4);
    // Going byte by byte lets a copy read what it has just put: starting one behind the write
    // position with length 5 repeats the last byte five times.
    for (std::size_t i = 0; i < length; ++i) put(window_[(position + i) % kWindow]);
}

void LzssStreamWriter::end() { bits(0, 13); }

std::string LzssStreamWriter::bytes() const { return stream_; }

std::string lzssCompress(const std::string& data) {
    LzssStreamWriter w;
    // Window positions (1 to 4095) by the byte they hold, most recently written first.
    std::vector<int> head(256, -1), next(kWindow, -1), prev(kWindow, -1);
    std::vector<unsigned char> held(kWindow, 0);
    auto link = [&](std::size_t p) {
        const int h = head[held[p]];
        next[p] = h;
        prev[p] = -1;
        if (h >= 0) prev[h] = static_cast<int>(p);
        head[held[p]] = static_cast<int>(p);
    };
    auto unlink = [&](std::size_t p) {
        if (prev[p] >= 0) next[prev[p]] = next[p];
        else head[held[p]] = next[p];
        if (next[p] >= 0) prev[next[p]] = prev[p];
    };
    for (std::size_t p = 1; p < kWindow; ++p) link(p);
    auto written = [&](std::size_t count) {  // keeps the lists in step with the window
        for (std::size_t k = 0; k < count; ++k) {
            // The writer has already moved on, so this steps back: with write position 3 and count
            // 5, p runs 4094, 4095, 0, 1, 2. Position 0 is never linked, as no copy may start
            // there.
            const std::size_t p = (w.writePosition() + kWindow - count + k) % kWindow;
            const unsigned char now = w.windowAt(p);
            if (p == 0 || held[p] == now) {
                held[p] = now;
                continue;
            }
            // Must come before held[p] changes, because unlink finds the list head through the old
            // byte.
            unlink(p);
            held[p] = now;
            link(p);
        }
    };

    std::size_t at = 0;
    while (at < data.size()) {
        const std::size_t want = std::min(kMaxCopy, data.size() - at);
        std::size_t bestLength = 0, bestPosition = 0;
        std::size_t tried = 0;
        const std::size_t wp = w.writePosition();
        for (int p = head[static_cast<unsigned char>(data[at])]; p >= 0 && tried < kCandidates; p = next[p], ++tried) {
            std::size_t length = 0;
            for (; length < want; ++length) {
                const std::size_t q = (static_cast<std::size_t>(p) + length) % kWindow;
                // Example: with wp 10 and p 9, the second byte is read from q 10, so since is 0,
                // below length 1, and the byte comes from data[at].
                const std::size_t since = (q + kWindow - wp) % kWindow;  // written by this copy when < length
                const char byte = since < length ? data[at + since] : static_cast<char>(w.windowAt(q));
                if (byte != data[at + length]) break;
            }
            if (length > bestLength) {
                bestLength = length;
                bestPosition = static_cast<std::size_t>(p);
                if (length == want) break;
            }
        }
        // A copy takes 17 bits and a literal 9, so two bytes already gain one bit.
        if (bestLength >= 2) {
            w.copy(bestPosition, bestLength);
            written(bestLength);
            at += bestLength;
        } else {
            w.literal(static_cast<unsigned char>(data[at]));
            written(1);
            ++at;
        }
    }
    w.end();
    if (w.expanded() != data) throw std::logic_error("lzssCompress: the stream does not expand to its data");
    return w.bytes();
}
