/*
 * Builds an archive image in memory from a list of records and can save it to disk. The add
 * functions append to Entries and return the new record, so its fields can still be changed before
 * build() turns them into bytes. build() fills the record table and the name and data area in one
 * pass, then joins them.
 */
#include "hw1_writer.h"

#include <fstream>
#include <stdexcept>

#include "lzss_encoder.h"

namespace {

void put32(std::string& out, std::int32_t v) {
    // Unsigned shifts give least significant byte first on any host: 0x01020304 becomes 04 03 02
    // 01.
    auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

void put64(std::string& out, std::int64_t v) {
    auto u = static_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

}  // namespace

std::string scrambleHw1Name(const std::string& name) {
    std::string out;
    unsigned char previous = 0xD5;
    for (char c : name) {
        auto ch = static_cast<unsigned char>(c);
        out.push_back(static_cast<char>(ch ^ previous));
        // The chain runs on the plain character, not the scrambled one: "ab" gives B4 03.
        previous = ch;
    }
    return out;
}

Hw1Writer::Record& Hw1Writer::add(std::string name) {
    Record r;
    r.Name = std::move(name);
    Entries.push_back(std::move(r));
    // The reference is into the vector, so a later add may invalidate it.
    return Entries.back();
}

Hw1Writer::Record& Hw1Writer::addStored(std::string name, const std::string& data, std::uint32_t timestamp) {
    Record& r = add(std::move(name));
    r.Data = data;
    r.UncomprSize = static_cast<std::int32_t>(data.size());
    r.Timestamp = timestamp;
    return r;
}

Hw1Writer::Record& Hw1Writer::addCompressed(std::string name, const std::string& data, std::uint32_t timestamp) {
    Record& r = add(std::move(name));
    r.Data = lzssCompress(data);
    // This is the size before compression; build() takes the compressed size from Data.
    r.UncomprSize = static_cast<std::int32_t>(data.size());
    r.Timestamp = timestamp;
    r.Compressed = 1;
    return r;
}

std::string Hw1Writer::build() const {
    std::string out = Signature.substr(0, 7);
    out.resize(7, '\0');
    put32(out, Records.value_or(static_cast<std::int32_t>(Entries.size())));
    put32(out, SortFlag);
    // Offsets count from the start of the file. With two records the first name is at 79; if it
    // takes 6 bytes with its data, the second is at 85.
    std::size_t next = 15 + 32 * Entries.size();
    std::string names;
    for (const Record& r : Entries) {
        put64(out, r.Crc);
        put32(out, r.NameSize.value_or(static_cast<std::int32_t>(r.Name.size())));
        put32(out, r.ComprSize.value_or(r.Data ? static_cast<std::int32_t>(r.Data->size()) : 0));
        put32(out, r.UncomprSize);
        put32(out, r.Offset.value_or(static_cast<std::int32_t>(next)));
        if (r.Tail) {
            out.append(reinterpret_cast<const char*>(r.Tail->data()), r.Tail->size());
        } else {
            put32(out, static_cast<std::int32_t>(r.Timestamp));
            out.push_back(static_cast<char>(r.Compressed));
            out.append(3, '\0');
        }
        std::string stored = scrambleHw1Name(r.Name);
        if (r.Data) stored += '\0' + *r.Data;
        // Advances by the bytes really written, so overridden sizes or offsets don't shift later
        // records.
        next += stored.size();
        names += stored;
    }
    return out + names;
}

void Hw1Writer::writeTo(const std::string& path) const {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    std::string bytes = build();
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Also catches a failed open, as the stream stays failed through the write.
    if (!f) throw std::runtime_error("cannot write " + path);
}
