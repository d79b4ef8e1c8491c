#pragma once
// A set of the numbers 0..n-1 as bits, with a summary bit for every word of the level
// below: insert, erase and the nearest member before or after a number in time log64 n,
// in n / 8 bytes and a little more.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvane {

class BitIndex {
public:
    explicit BitIndex(std::size_t n) {
        std::size_t words = n / 64 + 1, total = 0;
        for (;;) {
            start_[levels_] = total;
            words_[levels_] = words;
            ++levels_;
            total += words;
            if (words == 1) break;
            words = words / 64 + 1;
        }
        bits_.assign(total, 0);
    }

    void insert(std::size_t k) {
        for (std::size_t l = 0; l < levels_; ++l) {
            uint64_t* level = word(l, 0);
            bool wasEmpty = level[k / 64] == 0;
            level[k / 64] |= uint64_t(1) << (k % 64);
            if (!wasEmpty) return;
            k /= 64;
        }
    }

    void erase(std::size_t k) {
        for (std::size_t l = 0; l < levels_; ++l) {
            uint64_t* level = word(l, 0);
            level[k / 64] &= ~(uint64_t(1) << (k % 64));
            if (level[k / 64] != 0) return;
            k /= 64;
        }
    }

    // The greatest member <= k, or -1.
    long atOrBefore(long k) const {
        if (k < 0) return -1;
        std::size_t level = 0;
        std::size_t at = std::size_t(k);
        // up while the word holding `at` has nothing at or below it
        for (;;) {
            uint64_t w = *word(level, at / 64) & lowBits(at % 64);
            if (w != 0) {
                at = (at / 64) * 64 + std::size_t(63 - std::countl_zero(w));
                break;
            }
            if (at / 64 == 0 || level + 1 == levels_) return -1;
            at = at / 64 - 1;
            ++level;
        }
        // down, always to the highest member below
        while (level-- > 0) at = at * 64 + std::size_t(63 - std::countl_zero(*word(level, at)));
        return long(at);
    }

    // The least member > k, or -1.
    long after(long k) const {
        std::size_t level = 0;
        std::size_t at = std::size_t(k + 1);
        for (;;) {
            if (at / 64 >= words_[level]) return -1;
            uint64_t w = *word(level, at / 64) & (~uint64_t(0) << (at % 64));
            if (w != 0) {
                at = (at / 64) * 64 + std::size_t(std::countr_zero(w));
                break;
            }
            if (level + 1 == levels_) return -1;
            at = at / 64 + 1;
            ++level;
        }
        while (level-- > 0) at = at * 64 + std::size_t(std::countr_zero(*word(level, at)));
        return long(at);
    }

private:
    // bits 0..b inclusive
    static uint64_t lowBits(std::size_t b) { return b >= 63 ? ~uint64_t(0) : (uint64_t(1) << (b + 1)) - 1; }
    uint64_t* word(std::size_t level, std::size_t w) { return &bits_[start_[level] + w]; }
    const uint64_t* word(std::size_t level, std::size_t w) const { return &bits_[start_[level] + w]; }
    // the levels one after another in bits_, the members' own bits first; 64-bit sizes
    // take at most 11 levels
    static constexpr std::size_t maxLevels = 12;
    std::vector<uint64_t> bits_;
    std::size_t start_[maxLevels] = {};
    std::size_t words_[maxLevels] = {};
    std::size_t levels_ = 0;
};

}  // namespace corvane
