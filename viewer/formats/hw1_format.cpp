/*
 * Decodes header and record bytes into structs and turns stored names and checksums into text. The
 * parsers check no ranges: sizes and offsets come out as stored, negative ones included, so
 * callers must validate them and supply full-length input.
 */
#include "hw1_format.h"

#include <algorithm>

#include "byte_order.h"

std::int64_t Hw1Record::crcValue() const { return readInt64(Crc.data()); }

std::uint32_t Hw1Record::timestamp() const { return static_cast<std::uint32_t>(readInt32(Tail.data())); }

std::int64_t Hw1Record::dataPosition() const {
    // Widened to 64 bits before adding, so a large Offset cannot overflow. Offset 100 with
    // NameSize 5 gives 106.
    return static_cast<std::int64_t>(Offset) + std::max<std::int32_t>(NameSize, 0) + 1;
}

Hw1Header parseHw1Header(const unsigned char* p) {
    Hw1Header h;
    h.Identifier.assign(reinterpret_cast<const char*>(p), 3);
    h.Version.assign(reinterpret_cast<const char*>(p + 3), 4);
    h.Records = readInt32(p + 7);
    h.SortFlag = readInt32(p + 11);
    return h;
}

Hw1Record parseHw1Record(const unsigned char* p) {
    Hw1Record r;
    std::copy(p, p + 8, r.Crc.begin());
    r.NameSize = readInt32(p + 8);
    r.ComprSize = readInt32(p + 12);
    r.UncomprSize = readInt32(p + 16);
    r.Offset = readInt32(p + 20);
    std::copy(p + 24, p + 32, r.Tail.begin());
    return r;
}

std::string UnscrambleHw1Name(std::string_view stored) {
    std::string name(stored.size(), '\0');
    unsigned char chain = kHw1NameChainStart;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        // The chain carries over, so each character depends on all stored bytes up to it: 0x94,
        // 0x03 give 0x41, 0x42, "AB".
        chain ^= static_cast<unsigned char>(stored[i]);
        name[i] = static_cast<char>(chain);
    }
    return name;
}

std::string FormatHw1Crc(std::int64_t value, std::string_view decimalSeparator) {
    // The magnitude as unsigned, so that the most negative value needs no negation.
    const std::uint64_t magnitude =
        value < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string out = value < 0 ? "-" : "";
    out += std::to_string(magnitude / 10000);
    unsigned fraction = static_cast<unsigned>(magnitude % 10000);
    if (fraction != 0) {
        std::string digits = std::to_string(fraction);
        // Zeros lost by to_string are restored before trailing ones go: 10050 leaves fraction 50,
        // padded to "0050", trimmed to "005", giving 1.005 with a point as separator.
        digits.insert(0, 4 - digits.size(), '0');
        digits.erase(digits.find_last_not_of('0') + 1);
        out += decimalSeparator;
        out += digits;
    }
    return out;
}
