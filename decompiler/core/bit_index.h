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
        std::size_t words = n / 64 + 1;
        for (;;) {
            levels_.emplace_back(words, 0);
            if (words == 1) break;
            words = words / 64 + 1;
        }
    }

    void insert(std::size_t k) {
        for (std::vector<uint64_t>& level : levels_) {
            bool wasEmpty = level[k / 64] == 0;
            level[k / 64] |= uint64_t(1) << (k % 64);
            if (!wasEmpty) return;
            k /= 64;
        }
    }

    void erase(std::size_t k) {
        for (std::vector<uint64_t>& level : levels_) {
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
            uint64_t w = levels_[level][at / 64] & lowBits(at % 64);
            if (w != 0) {
                at = (at / 64) * 64 + std::size_t(63 - std::countl_zero(w));
                break;
            }
            if (at / 64 == 0 || level + 1 == levels_.size()) return -1;
            at = at / 64 - 1;
            ++level;
        }
        // down, always to the highest member below
        while (level-- > 0) at = at * 64 + std::size_t(63 - std::countl_zero(levels_[level][at]));
        return long(at);
    }

    // The least member > k, or -1.
    long after(long k) const {
        std::size_t level = 0;
        std::size_t at = std::size_t(k + 1);
        for (;;) {
            if (at / 64 >= levels_[level].size()) return -1;
            uint64_t w = levels_[level][at / 64] & (~uint64_t(0) << (at % 64));
            if (w != 0) {
                at = (at / 64) * 64 + std::size_t(std::countr_zero(w));
                break;
            }
            if (level + 1 == levels_.size()) return -1;
            at = at / 64 + 1;
            ++level;
        }
        while (level-- > 0) at = at * 64 + std::size_t(std::countr_zero(levels_[level][at]));
        return long(at);
    }

private:
    // bits 0..b inclusive
    static uint64_t lowBits(std::size_t b) { return b >= 63 ? ~uint64_t(0) : (uint64_t(1) << (b + 1)) - 1; }
    std::vector<std::vector<uint64_t>> levels_;
};

}  // namespace corvane
