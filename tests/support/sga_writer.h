#pragma once
// Lays out the bytes of an SGA archive exactly as the reader expects them, so a test
// can show the bytes that matter. Counts, offsets and sizes are computed from the
// lists unless a test overrides them to build a malformed archive. EntrySize chooses
// the layout: 17-byte file entries (Homeworld 2) or 20-byte ones (Dawn of War), whose
// Flags field is four bytes wide.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SgaWriter {
    struct Toc {
        std::string Alias = "Data";  // written into the 64-byte field, NUL-padded
        std::string StartName = "data";
        std::int16_t StartDir = 0, EndDir = 0, StartFile = 0, EndFile = 0, FolderOffset = 0;
    };
    struct Directory {
        std::string Name;  // not written for directory 0
        std::int16_t FirstSubDir = 0, NextSubDir = 0, FirstFile = 0, NextFile = 0;
        std::int32_t NameOffset = 0;
    };
    struct File {
        std::string Name;
        std::string Stored;  // the bytes written at the entry position
        std::int32_t UncompressedSize = 0;
        std::uint32_t Flags = 0;  // only its low byte is written in 17-byte entries
        std::optional<std::int32_t> EntryOffset;     // default: laid out one after another
        std::optional<std::int32_t> CompressedSize;  // default: Stored.size()
        std::int32_t NameOffset = 0;
    };

    std::string Identifier = "_ARCHIVE";
    std::int32_t Version = 2;
    std::string ArchiveType = "Test archive";  // NUL-padded to 128 bytes
    std::array<unsigned char, 16> OpaqueA{}, OpaqueB{};
    std::optional<std::int32_t> DataHeaderSize, DataOffset;
    std::size_t EntrySize = 17;  // 17 or 20
    // Offsets from the data header's start; by default where each table lies.
    std::optional<std::int32_t> TocOffset, DirectoryOffset, FileOffset, ItemsOffset;
    std::int16_t NumItems = 0;
    std::optional<std::int16_t> NumTocs, NumDirectories, NumFiles;

    std::vector<Toc> Tocs{Toc{}};
    std::vector<Directory> Directories{Directory{}};
    std::vector<File> Files;

    // A stored entry (both sizes equal).
    File& addStored(std::string name, std::string data);
    // A zlib-compressed entry, flagged 0x10.
    File& addCompressed(std::string name, const std::string& data, int level = 9);
    // A compressed entry (flagged 0x10) claiming realSize whose bytes are stream at
    // entryOffset: written there by the first entry only, so that later ones share them.
    File& addSharing(std::string name, const std::string& stream, std::int32_t realSize, std::int32_t entryOffset);

    // Offset where the name area's first byte (directory 0's NUL) lies.
    std::size_t nameAreaOffset() const;
    std::string build() const;
    void writeTo(const std::string& path) const;
};

std::string zlibCompress(const std::string& data, int level = 9);

// The 264-byte entry header verify reads before an entry's data: the name NUL-padded
// to 256 bytes, a zero modification time and the CRC32 of data.
std::string sgaEntryHeader(const std::string& name, const std::string& data);
