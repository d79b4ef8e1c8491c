#include "sga_verify.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <optional>
#include <tuple>

#include "byte_order.h"
#include "cls_zlib.h"
#include "deflate_codec.h"
#include "digest.h"
#include "extract.h"
#include "fs.h"
#include "sga_pack.h"
#include "thread_pool.h"

namespace {

// zlib's result for an output larger than the work buffer.
constexpr int kZlibBufferError = -5;

// Bytes of entries (stored and inflated) being checked at once.
constexpr std::int64_t kVerifyInFlightBytes = std::int64_t{128} << 20;

// What checking entry f holds in memory: its stored bytes and its inflated ones.
std::int64_t entryMemory(const SgaFile& f) {
    const std::int64_t stored = std::max(f.CompressedSize, 0);
    if (f.CompressedSize == f.UncompressedSize) return stored;
    return stored + std::min(clsZlib::maxInflatedLength(stored), static_cast<std::int64_t>(std::max(f.UncompressedSize, 0)));
}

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

SgaVerifyResult VerifySgaArchive(const std::string& path, const SgaCatalogue& catalogue, int threads) {
    SgaVerifyResult r;
    platform::InputFile file(path);
    const SgaFileHeader& h = catalogue.FileHeader;
    const std::vector<SgaFile>& files = catalogue.Files;

    // The archive digest reads the whole file: one thread works on it beside the
    // entries (it outlives the pool, which waits for it).
    std::promise<bool> archiveDigestMatches;
    platform::ThreadPool pool(platform::threadCountOr(threads));
    pool.run([&] {
        try {
            platform::InputFile own(path);
            std::array<unsigned char, 16> digest{};
            archiveDigestMatches.set_value(
                digestOf(own, kSgaArchiveDigestKey, kSgaFileHeaderSize, own.size() - kSgaFileHeaderSize, digest) &&
                digest == h.OpaqueA);
        } catch (...) {
            archiveDigestMatches.set_exception(std::current_exception());
        }
    });
    std::future<bool> archiveDigest = archiveDigestMatches.get_future();
    std::array<unsigned char, 16> digest{};
    const bool headerDigest =
        digestOf(file, kSgaHeaderDigestKey, kSgaFileHeaderSize, h.DataHeaderSize, digest) && digest == h.OpaqueB;

    // Entries in the order of their bytes: those with the same position, stored size
    // and kind (stored or compressed) form one byte range, read and inflated once,
    // whatever real sizes they claim; one that starts before the end of an earlier one
    // overlaps it.
    auto compressed = [&](std::size_t j) { return files[j].CompressedSize != files[j].UncompressedSize; };
    std::vector<std::size_t> byPosition(files.size());
    for (std::size_t j = 0; j < files.size(); ++j) byPosition[j] = j;
    auto rangeOf = [&](std::size_t j) {
        return std::tuple(entryPosition(catalogue, files[j]), files[j].CompressedSize, compressed(j));
    };
    std::sort(byPosition.begin(), byPosition.end(),
              [&](std::size_t a, std::size_t b) { return std::pair(rangeOf(a), a) < std::pair(rangeOf(b), b); });
    std::vector<std::size_t> firstOfRange(files.size());  // the lowest entry of j's range
    std::vector<std::optional<std::size_t>> overlapped(files.size());
    std::optional<std::size_t> reachingFurthest;  // of the entries so far, the one whose bytes end last
    auto endOf = [&](std::size_t j) { return entryPosition(catalogue, files[j]) + files[j].CompressedSize; };
    for (std::size_t k = 0; k < byPosition.size(); ++k) {
        const std::size_t j = byPosition[k];
        firstOfRange[j] = k > 0 && rangeOf(byPosition[k - 1]) == rangeOf(j) ? firstOfRange[byPosition[k - 1]] : j;
        if (files[j].CompressedSize <= 0) continue;
        if (reachingFurthest && entryPosition(catalogue, files[j]) < endOf(*reachingFurthest))
            overlapped[j] = reachingFurthest;
        if (!reachingFurthest || endOf(j) > endOf(*reachingFurthest)) reachingFurthest = j;
    }

    // Entries whose bytes the file does not hold (a cut or damaged archive): each is
    // named, and the others still say whether the archive has entry headers.
    std::vector<std::string> outside(files.size());
    for (std::size_t j = 0; j < files.size(); ++j) {
        const std::int64_t at = entryPosition(catalogue, files[j]);
        if (at >= 0 && files[j].CompressedSize >= 0 && at + files[j].CompressedSize <= file.size()) continue;
        std::int64_t capacity = 0;
        if (CheckEntry(catalogue, file.size(), static_cast<int>(j), capacity, outside[j]) != kEntryRefused)
            outside[j].clear();
    }

    // Entry headers: the entry's own name, its modification time and the CRC32 of its data.
    std::vector<std::uint32_t> crcs(files.size());
    bool anyInside = false;
    r.EntryHeaders = true;
    for (std::size_t j = 0; j < files.size() && r.EntryHeaders; ++j) {
        if (!outside[j].empty()) continue;
        anyInside = true;
        const std::int64_t at = entryPosition(catalogue, files[j]) - kSgaEntryHeaderSize;
        unsigned char header[kSgaEntryHeaderSize];
        if (files[j].EntryOffset < kSgaEntryHeaderSize || at < 0 || at + kSgaEntryHeaderSize > file.size()) {
            r.EntryHeaders = false;
            break;
        }
        file.readAt(at, header, sizeof header);
        std::string name(reinterpret_cast<const char*>(header), 256);
        name.resize(std::strlen(name.c_str()));
        if (name != catalogue.FileNames[j]) r.EntryHeaders = false;
        crcs[j] = static_cast<std::uint32_t>(readInt32(header + 260));
    }
    r.EntryHeaders = r.EntryHeaders && anyInside;

    // What each entry may give when read (CheckEntry), and each range's entry of the
    // largest capacity: the one whose reading tells what every other would give.
    struct Entry {
        std::string Refusal;
        std::int64_t Capacity = 0;
    };
    std::vector<Entry> entries(files.size());
    std::vector<std::size_t> ranges;                      // the first entry of each, in entry order
    std::vector<std::optional<std::size_t>> read(files.size());  // by first entry: the one read
    if (r.EntryHeaders)
        for (std::size_t j = 0; j < files.size(); ++j) {
            if (!outside[j].empty()) continue;  // and so are the others of its range
            const std::size_t first = firstOfRange[j];
            if (first == j) ranges.push_back(j);
            if (CheckEntry(catalogue, file.size(), static_cast<int>(j), entries[j].Capacity, entries[j].Refusal) ==
                kEntryRefused)
                continue;
            if (!read[first] || entries[j].Capacity > entries[*read[first]].Capacity) read[first] = j;
        }

    // Each range's bytes, read and inflated on the pool's threads.
    struct RangeCheck {
        int Result = 0;
        std::string Refusal;
        std::uint32_t Crc = 0;
        std::int64_t Produced = 0;  // bytes inflation gave, also when it failed
        int Reads = 0;
        // When inflation failed: the result of an entry whose capacity is exactly the
        // bytes given before the failure (the one case its own reading could differ).
        std::optional<int> ResultAtProduced;
    };
    std::vector<RangeCheck> checks(files.size());
    if (r.EntryHeaders) {
        struct Reader {
            platform::InputFile File;
            clsZlib Zlib;
            clsZlib::ByteArray Buffer;
            explicit Reader(const std::string& path) : File(path) {}
        };
        platform::Shelf<Reader> readers([&] { return std::make_unique<Reader>(path); });
        // The entries of each range, for the one case above.
        std::vector<std::vector<std::size_t>> members(files.size());
        for (std::size_t j = 0; j < files.size(); ++j)
            if (firstOfRange[j] != j) members[firstOfRange[j]].push_back(j);
        platform::forEachInOrder<RangeCheck>(
            pool, ranges.size(), kVerifyInFlightBytes,
            [&](std::size_t g) { return read[ranges[g]] ? entryMemory(files[*read[ranges[g]]]) : 0; },
            [&](std::size_t g) {
                RangeCheck c;
                const std::optional<std::size_t> j = read[ranges[g]];
                if (!j) return c;
                const auto reader = readers.take();
                auto readEntry = [&](std::size_t k, std::string& refusal) {
                    ++c.Reads;
                    return ReadEntry(catalogue, reader->File, static_cast<int>(k), reader->Zlib, reader->Buffer,
                                     refusal);
                };
                c.Result = readEntry(*j, c.Refusal);
                c.Produced = static_cast<std::int64_t>(reader->Buffer.size());
                if (c.Result == 0) c.Crc = platform::crc32Of(reader->Buffer.data(), reader->Buffer.size());
                if (c.Result < 0 && c.Result != kZlibBufferError) {
                    std::vector<std::size_t> all = members[ranges[g]];
                    all.push_back(ranges[g]);
                    for (std::size_t k : all)
                        if (entries[k].Refusal.empty() && entries[k].Capacity == c.Produced && k != *j) {
                            std::string refusal;
                            c.ResultAtProduced = readEntry(k, refusal);
                            break;
                        }
                }
                clsZlib::trimBuffer(reader->Buffer);
                return c;
            },
            [&](std::size_t g, RangeCheck c) {
                r.RangesRead += c.Reads;
                checks[ranges[g]] = std::move(c);
            });
    }

    // What entry j gives alone, from its range's reading.
    auto outcomeOf = [&](std::size_t j) {
        RangeCheck c = checks[firstOfRange[j]];
        if (!entries[j].Refusal.empty()) {
            c.Result = kEntryRefused;
            c.Refusal = entries[j].Refusal;
            return c;
        }
        const std::int64_t capacity = entries[j].Capacity;
        if (!compressed(j) || c.Result == kZlibBufferError) return c;
        if (c.Result == 0 || c.Result == kEntryRefused) {
            // The whole stream: the same for every capacity that holds it.
            if (c.Produced > capacity) c.Result = kZlibBufferError;
        } else if (capacity < c.Produced) {
            c.Result = kZlibBufferError;  // full before the damage was reached
        } else if (capacity == c.Produced && c.ResultAtProduced) {
            c.Result = *c.ResultAtProduced;
        }
        return c;
    };

    if (!archiveDigest.get()) r.Problems.push_back("the archive digest of the file header does not match the archive");
    if (!headerDigest) r.Problems.push_back("the header digest of the file header does not match the tables");
    auto label = [&](std::size_t j) {
        return "entry " + std::to_string(j) + " " + (files[j].Path.empty() ? catalogue.FileNames[j] : files[j].Path);
    };
    for (std::size_t j = 0; j < files.size(); ++j) {
        if (overlapped[j]) r.Problems.push_back(label(j) + ": its bytes overlap those of " + label(*overlapped[j]));
        if (!outside[j].empty()) {
            r.Problems.push_back(label(j) + ": " + outside[j]);
            ++r.EntriesOutside;
            continue;
        }
        if (!r.EntryHeaders) continue;
        const RangeCheck c = outcomeOf(j);
        if (c.Result == kEntryRefused) {
            r.Problems.push_back(label(j) + ": " + c.Refusal);
        } else if (c.Result != 0) {
            r.Problems.push_back(label(j) + ": inflating failed with zlib result " + std::to_string(c.Result));
        } else {
            if (c.Crc != crcs[j])
                r.Problems.push_back(label(j) + ": CRC32 " + hex32(c.Crc) + ", the entry header says " + hex32(crcs[j]));
            ++r.EntriesChecked;
        }
    }
    return r;
}
