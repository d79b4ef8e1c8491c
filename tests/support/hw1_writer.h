#pragma once
// Lays out the bytes of a Homeworld 1 ".big" archive as the HW1 reader expects them:
// the 15-byte header, the 32-byte records, then each name scrambled with the chained
// XOR, one after another; a record with entry data has its name followed by one NUL
// and the data. Counts, sizes, name positions and the Tail (timestamp, compression
// flag, padding) are computed unless a test overrides them to build a malformed
// archive.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Hw1Writer {
    struct Record {
        std::string Name;  // written scrambled
        std::int64_t Crc = 0;
        std::optional<std::string> Data;        // the stored bytes, after the name and a NUL
        std::optional<std::int32_t> ComprSize;  // default: Data's size, 0 without data
        std::int32_t UncomprSize = 0;
        std::uint32_t Timestamp = 0;     // seconds since 1970, UTC
        std::uint8_t Compressed = 0;     // the compression flag: 1 compressed, 0 stored
        std::optional<std::array<unsigned char, 8>> Tail;  // default: Timestamp, Compressed, 3 zero bytes
        std::optional<std::int32_t> NameSize;  // default: Name.size()
        std::optional<std::int32_t> Offset;    // default: where the writer puts the name
    };

    std::string Signature = "RBF1.23";  // the first seven bytes
    std::optional<std::int32_t> Records;  // default: the number of records
    std::int32_t SortFlag = 0;
    std::vector<Record> Entries;

    // A record without entry data (what a listing needs).
    Record& add(std::string name);
    // A record whose data is stored as it is.
    Record& addStored(std::string name, const std::string& data, std::uint32_t timestamp = 0);
    // A record whose data is compressed with lzssCompress.
    Record& addCompressed(std::string name, const std::string& data, std::uint32_t timestamp = 0);
    std::string build() const;
    void writeTo(const std::string& path) const;
};

// The stored form of a name: each stored byte is the character XOR the previous
// character, the first one XOR 0xD5.
std::string scrambleHw1Name(const std::string& name);
