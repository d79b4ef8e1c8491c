#pragma once
// The SGA archive layout of Homeworld 2 ".big"/".grm*", Impossible Creatures ".sga"
// and Dawn of War ".sga" archives, and the catalogue that the SGA reader fills.
//
//   0    180            SgaFileHeader
//   180  24             SgaDataHeader
//   204  138 x NumTocs  SgaToc table, then 12 x NumDirectories SgaDirectory table,
//                       then W x NumFiles SgaFile table, then one NUL (directory 0's
//                       empty name), the other directory names and the file names,
//                       each NUL-terminated, in table order.
//   DataOffset + EntryOffset: CompressedSize bytes of one entry.
//
// The two layouts differ only in the file entry's width W: 17 bytes with a one-byte
// Flags (Homeworld 2, Impossible Creatures), 20 bytes with a four-byte Flags (Dawn of
// War). The data header's offsets count from its own start (byte 180).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

inline constexpr std::size_t kSgaFileHeaderSize = 180;
inline constexpr std::size_t kSgaDataHeaderSize = 24;
inline constexpr std::size_t kSgaTocSize = 138;
inline constexpr std::size_t kSgaDirectorySize = 12;
inline constexpr std::size_t kSgaFileSize = 17;     // Homeworld 2 layout
inline constexpr std::size_t kSgaDowFileSize = 20;  // Dawn of War layout
inline constexpr std::string_view kSgaIdentifier = "_ARCHIVE";

// Which file entries an SGA archive has.
enum class SgaLayout {
    Homeworld2,  // 17-byte file entries, also Impossible Creatures
    DawnOfWar,   // 20-byte file entries
};

// The width of one file entry of layout.
std::size_t SgaFileEntrySize(SgaLayout layout);

struct SgaFileHeader {
    std::string Identifier;  // 8 characters
    std::int32_t Version = 0;
    std::array<unsigned char, 16> OpaqueA{};
    std::string ArchiveType;  // 128 characters, NULs included
    std::array<unsigned char, 16> OpaqueB{};
    std::int32_t DataHeaderSize = 0;
    std::int32_t DataOffset = 0;
};

struct SgaDataHeader {
    std::int32_t TocOffset = 0;
    std::int16_t NumTocs = 0;
    std::int32_t DirectoryOffset = 0;
    std::int16_t NumDirectories = 0;
    std::int32_t FileOffset = 0;
    std::int16_t NumFiles = 0;
    std::int32_t ItemsOffset = 0;
    std::int16_t NumItems = 0;
};

struct SgaToc {
    std::string Alias;      // NUL bytes of the 64-byte field dropped
    std::string StartName;  // likewise
    std::int16_t StartDir = 0;
    std::int16_t EndDir = 0;
    std::int16_t StartFile = 0;
    std::int16_t EndFile = 0;
    std::int16_t FolderOffset = 0;
};

struct SgaDirectory {
    std::int32_t NameOffset = 0;
    std::int16_t FirstSubDir = 0;
    std::int16_t NextSubDir = 0;
    std::int16_t FirstFile = 0;
    std::int16_t NextFile = 0;
};

struct SgaFile {
    std::int32_t NameOffset = 0;
    std::uint32_t Flags = 0;  // one byte wide in the Homeworld 2 layout
    std::int32_t EntryOffset = 0;
    std::int32_t CompressedSize = 0;
    std::int32_t UncompressedSize = 0;
    std::string Path;  // the file's path inside the archive, set by the tree's file step
};

// One SGA catalogue. Tocs is indexed from 1 (element 0 is unused), the other arrays
// from 0. DirectoryPaths element k is the full path of directory k + 1.
struct SgaCatalogue {
    SgaFileHeader FileHeader;
    SgaDataHeader DataHeader;
    SgaLayout Layout = SgaLayout::Homeworld2;  // the file entries' layout, from the data header
    std::vector<SgaToc> Tocs;
    std::vector<SgaDirectory> Directories;
    std::vector<SgaFile> Files;
    std::vector<std::string> DirectoryPaths;
    std::vector<std::string> FileNames;

    // Empties DirectoryPaths to count unfilled elements.
    void resetDirectoryPaths(std::size_t count);
    // Fills element k; elements are filled in order from 0.
    void setDirectoryPath(std::size_t k, std::string path);
    // First element equal to path among elements 0 to NumDirectories - 2, unfilled
    // ones taking part as empty strings; -1 when none matches.
    int firstDirectoryPath(const std::string& path) const;

private:
    std::unordered_map<std::string, int> firstIndex_;  // first filled element per path
    std::size_t filled_ = 0;                           // elements 0 to filled_ - 1 are filled
};

// The layout whose file entries fill the space between the data header's FileOffset
// and ItemsOffset (the name area) exactly: DawnOfWar when they are 20 x NumFiles
// apart and NumFiles > 0, Homeworld2 when 17 x NumFiles apart; nullopt when neither.
std::optional<SgaLayout> SgaLayoutOfDataHeader(const SgaDataHeader& header);
// The layout the reader reads: the data header's, Homeworld2 when it fits neither.
SgaLayout SgaLayoutToRead(const SgaDataHeader& header);

// Parses the fixed records from their on-disk bytes.
SgaFileHeader parseSgaFileHeader(const unsigned char* p);
SgaDataHeader parseSgaDataHeader(const unsigned char* p);
SgaToc parseSgaToc(const unsigned char* p);
SgaDirectory parseSgaDirectory(const unsigned char* p);
SgaFile parseSgaFile(const unsigned char* p, SgaLayout layout);
