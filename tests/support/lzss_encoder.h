#pragma once
// The test support's own LZSS streams, written token by token, and a greedy encoder
// built on them. The writer keeps the window exactly as an expander must (4,096 bytes,
// zero at the start, write position from 1, wrapping), so it also tells what the
// tokens written so far expand to: tests compare the expander against it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class LzssStreamWriter {
public:
    LzssStreamWriter();

    // A 1 bit and the byte.
    void literal(unsigned char byte);
    // A 0 bit, the 12-bit window position (1 to 4095) and 4 bits of length - 2 (length
    // 2 to 17): copies from the window, overlapping the bytes it produces.
    void copy(std::size_t position, std::size_t length);
    // The end mark: a 0 bit and position 0.
    void end();
    // Any bits, most significant first (for damaged streams).
    void bits(std::uint32_t value, unsigned count);

    // The stream so far, its last byte filled with zero bits.
    std::string bytes() const;
    // The bits written so far.
    std::size_t bitCount() const { return bitCount_; }
    // What the literals and copies written so far expand to.
    const std::string& expanded() const { return expanded_; }
    // Where the next byte put out goes, and what a window position holds now.
    std::size_t writePosition() const { return position_; }
    unsigned char windowAt(std::size_t position) const { return window_[position % window_.size()]; }

private:
    void put(unsigned char byte);

    std::string stream_;
    std::size_t bitCount_ = 0;
    std::vector<unsigned char> window_;
    std::size_t position_ = 1;
    std::string expanded_;
};

// A stream that expands to data: at each step the longest copy (up to 17 bytes) that
// the window offers, counting copies that overlap their own output and the initial
// zeros, else a literal; then the end mark.
std::string lzssCompress(const std::string& data);
