#pragma once
// Lays out the bytes of a Homeworld 1 ".big" archive as the HW1 reader expects them:
// the 15-byte header, the 32-byte records, then each name scrambled with the chained
// XOR, one after another. Counts and name positions are computed unless a test
// overrides them to build a malformed archive.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Hw1Writer {
    struct Record {
        std::string Name;  // written scrambled
        std::int64_t Crc = 0;
        std::int32_t ComprSize = 0, UncomprSize = 0;
        std::array<unsigned char, 8> Tail{};
        std::optional<std::int32_t> NameSize;  // default: Name.size()
        std::optional<std::int32_t> Offset;    // default: where the writer puts the name
    };

    std::string Signature = "RBF1.23";  // the first seven bytes
    std::optional<std::int32_t> Records;  // default: the number of records
    std::int32_t SortFlag = 0;
    std::vector<Record> Entries;

    Record& add(std::string name);
    std::string build() const;
    void writeTo(const std::string& path) const;
};

// The stored form of a name: each stored byte is the character XOR the previous
// character, the first one XOR 0xD5.
std::string scrambleHw1Name(const std::string& name);
