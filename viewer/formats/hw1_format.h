#pragma once
// The Homeworld 1 ".big" archive layout and the name scrambling of its catalogue.
//
//   0       15            Hw1Header ("RBF", "1.23", Records, SortFlag)
//   15      32 x Records  Hw1Record table, record i at 15 + 32 * i
//   Offset  NameSize      the record's name, scrambled with a chained XOR
//           1             a NUL
//           ComprSize     the entry's data: stored, or an LZSS stream (lzss.h) that
//                         expands to UncomprSize bytes
// All integers are signed 32-bit little-endian (Crc: 8 bytes). A record's Tail holds
// the file's modification time (4 bytes, seconds since 1970 UTC, unsigned), the
// compression flag (1 byte) and 3 bytes of padding.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::size_t kHw1HeaderSize = 15;
inline constexpr std::size_t kHw1RecordSize = 32;
inline constexpr std::string_view kHw1Identifier = "RBF";
// The chain byte every stored name starts from.
inline constexpr unsigned char kHw1NameChainStart = 0xD5;

struct Hw1Header {
    std::string Identifier;  // 3 characters
    std::string Version;     // 4 characters
    std::int32_t Records = 0;
    std::int32_t SortFlag = 0;
};

struct Hw1Record {
    std::array<unsigned char, 8> Crc{};
    std::int32_t NameSize = 0;
    std::int32_t ComprSize = 0;
    std::int32_t UncomprSize = 0;
    std::int32_t Offset = 0;
    std::array<unsigned char, 8> Tail{};

    // Crc's 8 bytes as one signed little-endian integer.
    std::int64_t crcValue() const;
    // The Tail's modification time, seconds since 1970 UTC.
    std::uint32_t timestamp() const;
    // The Tail's compression flag: kHw1Stored, kHw1Compressed, or a value no writer uses.
    unsigned char compressionFlag() const { return Tail[4]; }
    // Where the entry's data begins: after the name and its NUL (NameSize below 0 taken
    // as 0). May lie anywhere, outside the file too.
    std::int64_t dataPosition() const;
};

inline constexpr unsigned char kHw1Stored = 0;
inline constexpr unsigned char kHw1Compressed = 1;

// Parses the fixed records from their on-disk bytes (15 and 32 bytes).
Hw1Header parseHw1Header(const unsigned char* p);
Hw1Record parseHw1Record(const unsigned char* p);

// The name a stored name stands for: the chain byte starts at kHw1NameChainStart and
// each stored byte is XORed into it, giving the next character. Every byte gives one
// character, a zero byte included.
std::string UnscrambleHw1Name(std::string_view stored);

// value / 10,000 in plain decimal, exact for every value: "-" when negative, the
// integer part without grouping, then, only when there is a fraction, the separator
// and one to four digits without trailing zeros (125 -> "0.0125", -5 -> "-0.0005").
std::string FormatHw1Crc(std::int64_t value, std::string_view decimalSeparator);
