/*
 * Decodes SGA headers and table records from raw bytes and keeps the catalogue's index of
 * directory paths. The parse functions read fixed offsets without a length check, so the caller
 * must pass a whole record. The width of a file entry is inferred from the data header, and
 * parseSgaFile depends on that choice.
 */
#include "sga_format.h"

#include <algorithm>

#include "byte_order.h"
#include "paths.h"

std::size_t SgaFileEntrySize(SgaLayout layout) {
    return layout == SgaLayout::DawnOfWar ? kSgaDowFileSize : kSgaFileSize;
}

std::optional<SgaLayout> SgaLayoutOfDataHeader(const SgaDataHeader& header) {
    // Subtracted in 64 bits to avoid overflow. With 10 files, 200 bytes apart means DawnOfWar and
    // 170 means Homeworld2.
    const std::int64_t apart = static_cast<std::int64_t>(header.ItemsOffset) - header.FileOffset;
    const std::int64_t files = header.NumFiles;
    // With no files both products are 0, so the guard leaves an empty table to Homeworld2.
    if (files > 0 && apart == static_cast<std::int64_t>(kSgaDowFileSize) * files) return SgaLayout::DawnOfWar;
    if (apart == static_cast<std::int64_t>(kSgaFileSize) * files) return SgaLayout::Homeworld2;
    return std::nullopt;
}

SgaLayout SgaLayoutToRead(const SgaDataHeader& header) {
    return SgaLayoutOfDataHeader(header).value_or(SgaLayout::Homeworld2);
}

void SgaCatalogue::resetDirectoryPaths(std::size_t count) {
    DirectoryPaths.assign(count, std::string());
    firstIndex_.clear();
    firstIndex_.reserve(count);
    filled_ = 0;
}

void SgaCatalogue::setDirectoryPath(std::size_t k, std::string path) {
    // try_emplace keeps the index of the first of several equal paths. It copies the key, so path
    // is still whole for the move below.
    firstIndex_.try_emplace(path, static_cast<int>(k));
    DirectoryPaths.at(k) = std::move(path);
    filled_ = std::max(filled_, k + 1);
}

int SgaCatalogue::firstDirectoryPath(const std::string& path) const {
    // With a and b filled out of 5 elements, "" gives 2. A filled "" is found first, and in-order
    // filling makes its index the lower one.
    auto it = firstIndex_.find(path);
    if (it != firstIndex_.end()) return it->second;
    // Unfilled elements hold the empty string: the first of them matches "".
    if (path.empty() && filled_ < DirectoryPaths.size()) return static_cast<int>(filled_);
    return -1;
}

namespace {
// The explicit length keeps embedded NULs.
std::string field(const unsigned char* p, std::size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }
}  // namespace

SgaFileHeader parseSgaFileHeader(const unsigned char* p) {
    SgaFileHeader h;
    h.Identifier = field(p, 8);
    h.Version = readInt32(p + 8);
    std::copy(p + 12, p + 28, h.OpaqueA.begin());
    h.ArchiveType = field(p + 28, 128);
    std::copy(p + 156, p + 172, h.OpaqueB.begin());
    h.DataHeaderSize = readInt32(p + 172);
    h.DataOffset = readInt32(p + 176);
    return h;
}

// The record is packed as four pairs of 4 and 2 bytes, 24 in all, so a plain struct copy would not
// match its offsets.
SgaDataHeader parseSgaDataHeader(const unsigned char* p) {
    SgaDataHeader d;
    d.TocOffset = readInt32(p);
    d.NumTocs = readInt16(p + 4);
    d.DirectoryOffset = readInt32(p + 6);
    d.NumDirectories = readInt16(p + 10);
    d.FileOffset = readInt32(p + 12);
    d.NumFiles = readInt16(p + 16);
    d.ItemsOffset = readInt32(p + 18);
    d.NumItems = readInt16(p + 22);
    return d;
}

SgaToc parseSgaToc(const unsigned char* p) {
    SgaToc t;
    // Every NUL goes, not just the padding, so text after an inner NUL is joined on.
    t.Alias = StripNuls(field(p, 64));
    t.StartName = StripNuls(field(p + 64, 64));
    t.StartDir = readInt16(p + 128);
    t.EndDir = readInt16(p + 130);
    t.StartFile = readInt16(p + 132);
    t.EndFile = readInt16(p + 134);
    t.FolderOffset = readInt16(p + 136);
    return t;
}

SgaDirectory parseSgaDirectory(const unsigned char* p) {
    SgaDirectory d;
    d.NameOffset = readInt32(p);
    d.FirstSubDir = readInt16(p + 4);
    d.NextSubDir = readInt16(p + 6);
    d.FirstFile = readInt16(p + 8);
    d.NextFile = readInt16(p + 10);
    return d;
}

SgaFile parseSgaFile(const unsigned char* p, SgaLayout layout) {
    SgaFile f;
    f.NameOffset = readInt32(p);
    // After Flags, at is 8 for DawnOfWar and 5 otherwise; the three sizes that follow end at 20
    // and 17.
    std::size_t at = 4;
    if (layout == SgaLayout::DawnOfWar) {
        f.Flags = static_cast<std::uint32_t>(readInt32(p + at));
        at += 4;
    } else {
        f.Flags = p[at++];
    }
    f.EntryOffset = readInt32(p + at);
    f.CompressedSize = readInt32(p + at + 4);
    f.UncompressedSize = readInt32(p + at + 8);
    return f;
}
