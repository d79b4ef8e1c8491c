/*
 * Turns the writer's lists into the bytes of an archive: a 180-byte archive header, a 24-byte data
 * header, the toc, directory and file tables, the names and then the stored data. The add methods
 * append to the file list; build reads the whole state without changing it, and writeTo saves its
 * result. Table offsets count from byte 180, but entry positions count from the data offset.
 * Overriding a count or table offset changes only the number written, while overriding the data
 * offset or an entry's offset also moves the bytes.
 */
#include "sga_writer.h"

#include <fstream>
#include <stdexcept>
#include <zlib.h>

namespace {

void put16(std::string& out, std::int16_t v) {
    // Going through the unsigned type makes the split into bytes work for negative values: -1 is
    // written as FF FF.
    auto u = static_cast<std::uint16_t>(v);
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
}

void put32(std::string& out, std::int32_t v) {
    auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

// Appends exactly size bytes. Longer text is cut, and text that fills the field gets no NUL, as
// with the eight characters of _ARCHIVE.
void putField(std::string& out, const std::string& text, std::size_t size) {
    std::string f = text.substr(0, size);
    f.resize(size, '\0');
    out += f;
}

}  // namespace

std::string sgaEntryHeader(const std::string& name, const std::string& data) {
    std::string h = name;
    // This also cuts a longer name, so the header keeps its fixed length.
    h.resize(256, '\0');
    h += std::string(4, '\0');  // modification time
    const auto crc = static_cast<std::uint32_t>(
        ::crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    for (int i = 0; i < 4; ++i) h.push_back(static_cast<char>(crc >> (8 * i)));
    return h;
}

std::string zlibCompress(const std::string& data, int level) {
    // n starts as the upper bound for the compressed size; compress2 replaces it with the size
    // used, to which the string is then cut.
    uLongf n = compressBound(data.size());
    std::string out(n, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(data.data()), data.size(),
                  level) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(n);
    return out;
}

// The reference points into Files, so a later add can invalidate it; change the entry before
// adding another.
SgaWriter::File& SgaWriter::addStored(std::string name, std::string data) {
    File f;
    f.Name = std::move(name);
    f.UncompressedSize = static_cast<std::int32_t>(data.size());
    f.Stored = std::move(data);
    Files.push_back(std::move(f));
    return Files.back();
}

SgaWriter::File& SgaWriter::addCompressed(std::string name, const std::string& data, int level) {
    File f;
    f.Name = std::move(name);
    f.UncompressedSize = static_cast<std::int32_t>(data.size());
    f.Stored = zlibCompress(data, level);
    f.Flags = 0x10;
    Files.push_back(std::move(f));
    return Files.back();
}

SgaWriter::File& SgaWriter::addSharing(std::string name, const std::string& stream, std::int32_t realSize,
                                       std::int32_t entryOffset) {
    File f;
    f.Name = std::move(name);
    f.UncompressedSize = realSize;
    f.Flags = 0x10;
    f.EntryOffset = entryOffset;
    f.CompressedSize = static_cast<std::int32_t>(stream.size());
    // The stream is written only if this is the first entry of the archive. Later entries keep
    // Stored empty and reach the bytes through their offset and compressed size.
    if (Files.empty()) f.Stored = stream;
    Files.push_back(std::move(f));
    return Files.back();
}

std::size_t SgaWriter::nameAreaOffset() const {
    // 204 is 180 + 24 for the two headers. A toc takes 64 + 64 + 5 * 2 = 138 bytes and a directory
    // 4 + 4 * 2 = 12. One toc, one directory and two 17-byte entries give 204 + 138 + 12 + 34 =
    // 388.
    return 204 + 138 * Tocs.size() + 12 * Directories.size() + EntrySize * Files.size();
}

std::string SgaWriter::build() const {
    // The first NUL is directory 0's empty name. Name offsets are not derived from this area: the
    // tables carry the values set in the lists.
    std::string names(1, '\0');
    for (std::size_t i = 1; i < Directories.size(); ++i) names += Directories[i].Name + '\0';
    for (const File& f : Files) names += f.Name + '\0';
    const std::size_t dataStart = nameAreaOffset() + names.size();
    const std::int32_t dataOffset = DataOffset.value_or(static_cast<std::int32_t>(dataStart));

    std::string out;
    putField(out, Identifier, 8);
    put32(out, Version);
    out.append(reinterpret_cast<const char*>(OpaqueA.data()), 16);
    putField(out, ArchiveType, 128);
    out.append(reinterpret_cast<const char*>(OpaqueB.data()), 16);
    // Taken from the computed start of the data, so overriding DataOffset alone leaves this size
    // as it was.
    put32(out, DataHeaderSize.value_or(static_cast<std::int32_t>(dataStart - 180)));
    put32(out, dataOffset);

    if (EntrySize != 17 && EntrySize != 20) throw std::invalid_argument("EntrySize must be 17 or 20");
    const auto tocAt = static_cast<std::int32_t>(24);
    const auto directoryAt = static_cast<std::int32_t>(tocAt + 138 * Tocs.size());
    const auto fileAt = static_cast<std::int32_t>(directoryAt + 12 * Directories.size());
    const auto itemsAt = static_cast<std::int32_t>(nameAreaOffset() - 180);
    put32(out, TocOffset.value_or(tocAt));
    put16(out, NumTocs.value_or(static_cast<std::int16_t>(Tocs.size())));
    put32(out, DirectoryOffset.value_or(directoryAt));
    put16(out, NumDirectories.value_or(static_cast<std::int16_t>(Directories.size())));
    put32(out, FileOffset.value_or(fileAt));
    put16(out, NumFiles.value_or(static_cast<std::int16_t>(Files.size())));
    put32(out, ItemsOffset.value_or(itemsAt));
    put16(out, NumItems);

    for (const Toc& t : Tocs) {
        putField(out, t.Alias, 64);
        putField(out, t.StartName, 64);
        put16(out, t.StartDir);
        put16(out, t.EndDir);
        put16(out, t.StartFile);
        put16(out, t.EndFile);
        put16(out, t.FolderOffset);
    }
    for (const Directory& d : Directories) {
        put32(out, d.NameOffset);
        put16(out, d.FirstSubDir);
        put16(out, d.NextSubDir);
        put16(out, d.FirstFile);
        put16(out, d.NextFile);
    }
    std::int32_t next = 0;
    std::vector<std::int32_t> offsets;
    for (const File& f : Files) {
        std::int32_t at = f.EntryOffset.value_or(next);
        offsets.push_back(at);
        // The maximum keeps next at the furthest end so far: after entries of 10 and 20 bytes, an
        // empty one placed at 0 leaves it at 30.
        next = std::max(next, at + static_cast<std::int32_t>(f.Stored.size()));
        put32(out, f.NameOffset);
        if (EntrySize == 20) put32(out, static_cast<std::int32_t>(f.Flags));
        else out.push_back(static_cast<char>(f.Flags & 0xFF));
        put32(out, at);
        put32(out, f.CompressedSize.value_or(static_cast<std::int32_t>(f.Stored.size())));
        put32(out, f.UncompressedSize);
    }
    out += names;
    for (std::size_t i = 0; i < Files.size(); ++i) {
        std::size_t at = static_cast<std::size_t>(dataOffset) + static_cast<std::size_t>(offsets[i]);
        // Gaps are filled with NULs. Where ranges overlap, the later entry's bytes replace the
        // earlier ones.
        if (out.size() < at + Files[i].Stored.size()) out.resize(at + Files[i].Stored.size(), '\0');
        out.replace(at, Files[i].Stored.size(), Files[i].Stored);
    }
    return out;
}

void SgaWriter::writeTo(const std::string& path) const {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    std::string bytes = build();
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + path);
}
