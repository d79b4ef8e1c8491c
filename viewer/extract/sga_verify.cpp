#include "sga_verify.h"

#include <cstring>

#include "byte_order.h"
#include "cls_zlib.h"
#include "deflate_codec.h"
#include "digest.h"
#include "extract.h"
#include "fs.h"
#include "sga_pack.h"

namespace {

std::string hex32(std::uint32_t v) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", v);
    return buf;
}

// MD5 of key followed by n bytes of the file from pos; false when the file is shorter.
bool digestOf(platform::InputFile& file, std::string_view key, std::int64_t pos, std::int64_t n,
              std::array<unsigned char, 16>& out) {
    if (pos < 0 || n < 0 || pos + n > file.size()) return false;
    platform::Md5 md5;
    md5.update(key);
    std::vector<char> buf(1 << 20);
    while (n > 0) {
        const std::size_t take = static_cast<std::size_t>(std::min<std::int64_t>(n, buf.size()));
        file.readAt(pos, buf.data(), take);
        md5.update(buf.data(), take);
        pos += static_cast<std::int64_t>(take);
        n -= static_cast<std::int64_t>(take);
    }
    out = md5.finish();
    return true;
}

std::int64_t entryPosition(const SgaCatalogue& c, const SgaFile& f) {
    return static_cast<std::int64_t>(c.FileHeader.DataOffset) + f.EntryOffset;
}

}  // namespace

SgaVerifyResult VerifySgaArchive(const std::string& path, const SgaCatalogue& catalogue) {
    SgaVerifyResult r;
    platform::InputFile file(path);
    const SgaFileHeader& h = catalogue.FileHeader;

    std::array<unsigned char, 16> digest{};
    if (!digestOf(file, kSgaArchiveDigestKey, kSgaFileHeaderSize, file.size() - kSgaFileHeaderSize, digest) ||
        digest != h.OpaqueA)
        r.Problems.push_back("the archive digest of the file header does not match the archive");
    if (!digestOf(file, kSgaHeaderDigestKey, kSgaFileHeaderSize, h.DataHeaderSize, digest) || digest != h.OpaqueB)
        r.Problems.push_back("the header digest of the file header does not match the tables");

    // Entry headers: the entry's own name, its modification time and the CRC32 of its data.
    std::vector<std::uint32_t> crcs(catalogue.Files.size());
    r.EntryHeaders = !catalogue.Files.empty();
    for (std::size_t j = 0; j < catalogue.Files.size() && r.EntryHeaders; ++j) {
        const std::int64_t at = entryPosition(catalogue, catalogue.Files[j]) - kSgaEntryHeaderSize;
        unsigned char header[kSgaEntryHeaderSize];
        if (catalogue.Files[j].EntryOffset < kSgaEntryHeaderSize || at < 0 ||
            at + kSgaEntryHeaderSize > file.size()) {
            r.EntryHeaders = false;
            break;
        }
        file.readAt(at, header, sizeof header);
        std::string name(reinterpret_cast<const char*>(header), 256);
        name.resize(std::strlen(name.c_str()));
        if (name != catalogue.FileNames[j]) r.EntryHeaders = false;
        crcs[j] = static_cast<std::uint32_t>(readInt32(header + 260));
    }
    if (!r.EntryHeaders) return r;

    clsZlib zlib;
    clsZlib::ByteArray buffer;
    for (std::size_t j = 0; j < catalogue.Files.size(); ++j) {
        const std::string label = "entry " + std::to_string(j) + " " +
                                  (catalogue.Files[j].Path.empty() ? catalogue.FileNames[j] : catalogue.Files[j].Path);
        std::string refusal;
        const int result = ReadEntry(catalogue, file, static_cast<int>(j), zlib, buffer, refusal);
        if (result == kEntryRefused) {
            r.Problems.push_back(label + ": " + refusal);
            continue;
        }
        if (result != 0) {
            r.Problems.push_back(label + ": inflating failed with zlib result " + std::to_string(result));
            continue;
        }
        const std::uint32_t crc = platform::crc32Of(buffer.data(), buffer.size());
        if (crc != crcs[j]) r.Problems.push_back(label + ": CRC32 " + hex32(crc) + ", the entry header says " + hex32(crcs[j]));
        ++r.EntriesChecked;
    }
    return r;
}
