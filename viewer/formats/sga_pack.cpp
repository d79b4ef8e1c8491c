#include "sga_pack.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <system_error>
#include <tuple>
#include <vector>

#include "deflate_codec.h"
#include "digest.h"
#include "errors.h"
#include "fs.h"
#include "sga_format.h"
#include "text.h"
#include "thread_pool.h"

namespace fsys = std::filesystem;

namespace {

constexpr std::int64_t kMaxArchiveSize = 0x7FFFFFFF;
// Bytes of source files (and their streams) read ahead of the archive's writing.
constexpr std::int64_t kPackInFlightBytes = std::int64_t{256} << 20;
constexpr int kMaxCount = 32767;
constexpr std::uint32_t kFlagStored = 0x00;
constexpr std::uint32_t kFlagDeflatedHomeworld2 = 0x20;
constexpr std::uint32_t kFlagDeflatedDawnOfWar = 0x10;

struct PackFile {
    fsys::path Source;
    std::string Name;  // code page 1252
    std::int64_t Size = 0;
    std::uint32_t ModTime = 0;
    // Filled while writing.
    std::int32_t EntryOffset = 0, CompressedSize = 0, UncompressedSize = 0;
    std::uint32_t Flags = kFlagStored;
};

struct PackDirectory {
    fsys::path Source;
    std::string Path;  // below the root, "\"-separated, code page 1252; "" for the root
    int FirstSubDir = 0, NextSubDir = 0, FirstFile = 0, NextFile = 0;
};

void put16(std::string& out, int v) {
    auto u = static_cast<std::uint16_t>(v);
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
}

void put32(std::string& out, std::int64_t v) {
    auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

void putField(std::string& out, std::string_view text, std::size_t size) {
    std::string f(text.substr(0, size));
    f.resize(size, '\0');
    out += f;
}

// A path for a message, in the bytes the terminal shows (the ANSI code page on Windows).
std::string displayPath(const fsys::path& p) { return platform::pathBytes(p); }

// The archive name of one directory entry; throws for names the layout cannot hold.
std::string archiveName(const fsys::path& full) {
    const auto u8 = full.filename().u8string();
    const std::string utf8(u8.begin(), u8.end());
    std::string name;
    if (!platform::utf8ToAnsiExact(utf8, name))
        throw platform::ArchiveError(displayPath(full) + ": the name has a character that code page 1252 lacks");
    if (name.find('\\') != std::string::npos)
        throw platform::ArchiveError(displayPath(full) + ": a name may not hold \"\\\"");
    if (name.find('\0') != std::string::npos)
        throw platform::ArchiveError(displayPath(full) + ": a name may not hold a NUL");
    if (name.size() > 255)
        throw platform::ArchiveError(displayPath(full) + ": a name may be at most 255 bytes long");
    return name;
}

// The file the walk leaves out (the archive being written, when it lies in the tree):
// looked at once; a file of another size cannot be it.
class LeftOut {
public:
    explicit LeftOut(const fsys::path& path) : path_(path) {
        std::error_code ec;
        const fsys::file_status st = fsys::status(path, ec);
        exists_ = !ec && fsys::is_regular_file(st);
        if (exists_) size_ = static_cast<std::int64_t>(fsys::file_size(path, ec));
        if (ec) exists_ = false;
    }
    bool is(const fsys::path& p) const {
        std::error_code ec;
        return exists_ && fsys::equivalent(p, path_, ec);
    }
    bool is(const fsys::path& p, std::int64_t size) const { return size == size_ && is(p); }

private:
    fsys::path path_;
    bool exists_ = false;
    std::int64_t size_ = 0;
};

// True when path lies inside (or is) the directory root; both canonical.
bool inside(const fsys::path& path, const fsys::path& root) {
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (p == path.end() || *p != *r) return false;
    }
    return true;
}

// What the walk does with one directory entry.
enum class EntryKind { Directory, File, Skipped };

// Sorts the entry at p (its own kind, not its target's) and, for a link followed,
// where it leads (target). Sets why for a skipped entry.
EntryKind kindOf(const fsys::directory_entry& entry, const fsys::path& canonicalRoot, bool followLinks,
                 fsys::path& target, std::string& why) {
    // The kind the listing gave, where it gave one; otherwise a look at the entry.
    std::error_code ec;
    const bool link = entry.is_symlink(ec);
    if (!ec && !link) {
        if (entry.is_directory(ec)) return EntryKind::Directory;
        if (!ec && entry.is_regular_file(ec)) return EntryKind::File;
    }
    if (ec) {
        why = ec.message();
        return EntryKind::Skipped;
    }
    if (!link) {
        why = "not a regular file";
        return EntryKind::Skipped;
    }
    if (!followLinks) {
        why = "a link, not followed (--follow-links follows links to files in the tree)";
        return EntryKind::Skipped;
    }
    target = fsys::canonical(entry.path(), ec);
    if (ec) {
        why = ec == std::errc::too_many_symbolic_link_levels ? "a loop of links" : "a link to nothing: " + ec.message();
        return EntryKind::Skipped;
    }
    if (!inside(target, canonicalRoot)) {
        why = "a link out of the source tree, not followed";
        return EntryKind::Skipped;
    }
    const fsys::file_status pointed = fsys::status(target, ec);
    if (!ec && fsys::is_regular_file(pointed)) return EntryKind::File;
    why = fsys::is_directory(pointed) ? "a link to a directory, not followed" : "a link to no regular file";
    return EntryKind::Skipped;
}

// One directory's listing: its subdirectories and files, each sorted byte-wise by
// archive name, and the entries left out in the order met. Error is what stopped the
// listing, after those entries.
struct Listing {
    std::vector<std::pair<std::string, fsys::path>> Subdirs;
    std::vector<std::tuple<std::string, fsys::path, platform::FileFacts>> Plain;
    std::vector<std::pair<std::string, std::string>> Skipped;  // the path shown, and why
    std::exception_ptr Error;
};

Listing listDirectory(const fsys::path& source, const fsys::path& canonicalRoot, bool followLinks,
                      const LeftOut& leftOut) {
    Listing l;
    try {
        std::error_code ec;
        fsys::directory_iterator it(source, ec), end;
        if (ec) throw platform::IoError(displayPath(source), ec.message());
        for (; it != end; it.increment(ec)) {
            if (ec) throw platform::IoError(displayPath(source), ec.message());
            const fsys::path p = it->path();
            fsys::path target;
            std::string why;
            switch (kindOf(*it, canonicalRoot, followLinks, target, why)) {
            case EntryKind::Directory: l.Subdirs.emplace_back(archiveName(p), p); break;
            case EntryKind::File: {
                // A name the archive cannot hold stops the walk, unless it is the
                // archive's own.
                std::string name;
                try {
                    name = archiveName(p);
                } catch (const platform::ArchiveError&) {
                    if (leftOut.is(p)) break;
                    throw;
                }
                const fsys::path& file = target.empty() ? p : target;
                const platform::FileFacts facts = platform::fileFacts(platform::pathBytes(file));
                if (!leftOut.is(p, facts.Size)) l.Plain.emplace_back(std::move(name), file, facts);
                break;
            }
            case EntryKind::Skipped: l.Skipped.emplace_back(displayPath(p), why); break;
            }
        }
        std::sort(l.Subdirs.begin(), l.Subdirs.end());
        std::sort(l.Plain.begin(), l.Plain.end(), [](const auto& a, const auto& b) {
            return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
        });
    } catch (...) {
        l.Error = std::current_exception();
    }
    return l;
}

// Lists the tree breadth first: each directory's subdirectories get consecutive
// indexes, its files a consecutive range, both sorted byte-wise by archive name. Links
// are not followed (with followLinks, those to files inside the tree are); each entry
// left out goes to skipped. The directories of one level are listed on the pool's
// threads and taken in order, so that everything comes out as one thread gives it.
void collect(const fsys::path& root, const fsys::path& skip, bool followLinks, platform::ThreadPool& pool,
             std::vector<PackDirectory>& dirs, std::vector<PackFile>& files,
             const std::function<void(const std::string&, const std::string&)>& skipped) {
    std::error_code rec;
    const LeftOut leftOut(skip);
    const fsys::path canonicalRoot = fsys::canonical(root, rec);
    if (rec) throw platform::IoError(displayPath(root), rec.message());
    dirs.push_back({root, "", 0, 0, 0, 0});
    for (std::size_t level = 0; level < dirs.size();) {
        std::vector<fsys::path> sources;  // the level's directories (dirs grows meanwhile)
        for (std::size_t d = level; d < dirs.size(); ++d) sources.push_back(dirs[d].Source);
        platform::forEachInOrder<Listing>(
            pool, sources.size(), kMaxCount, [](std::size_t) { return 1; },
            [&](std::size_t k) { return listDirectory(sources[k], canonicalRoot, followLinks, leftOut); },
            [&](std::size_t k, Listing l) {
                const std::size_t d = level + k;
                if (skipped)
                    for (const auto& [path, why] : l.Skipped) skipped(path, why);
                if (l.Error) std::rethrow_exception(l.Error);
                dirs[d].FirstSubDir = static_cast<int>(dirs.size());
                for (auto& [name, p] : l.Subdirs) {
                    dirs.push_back({p, dirs[d].Path.empty() ? name : dirs[d].Path + "\\" + name, 0, 0, 0, 0});
                    if (dirs.size() > static_cast<std::size_t>(kMaxCount))
                        throw platform::ArchiveError("more than 32767 directories: the layout cannot hold them");
                }
                dirs[d].NextSubDir = static_cast<int>(dirs.size());
                // Files are numbered in directory order once every directory is known.
                dirs[d].FirstFile = -1;
                for (auto& [name, p, facts] : l.Plain) {
                    if (facts.Size > kMaxArchiveSize)
                        throw platform::ArchiveError(displayPath(p) + ": larger than the 2 GiB an archive can hold");
                    const auto modTime =
                        static_cast<std::uint32_t>(std::clamp<std::int64_t>(facts.ModificationTime, 0, 0xFFFFFFFFLL));
                    files.push_back({p, name, facts.Size, modTime});
                    files.back().EntryOffset = static_cast<std::int32_t>(d);  // owner, until numbered
                }
                if (files.size() > static_cast<std::size_t>(kMaxCount))
                    throw platform::ArchiveError("more than 32767 files: the layout cannot hold them");
            });
        level += sources.size();
    }
    // Files were gathered in directory order already, so each range is consecutive.
    std::size_t j = 0;
    for (std::size_t d = 0; d < dirs.size(); ++d) {
        dirs[d].FirstFile = static_cast<int>(j);
        while (j < files.size() && files[j].EntryOffset == static_cast<std::int32_t>(d)) ++j;
        dirs[d].NextFile = static_cast<int>(j);
    }
}

std::string readWhole(const fsys::path& p, std::int64_t size) {
    platform::InputFile in(platform::pathBytes(p));
    if (in.size() != size) throw platform::IoError(displayPath(p), "the file changed while it was packed");
    std::string data(static_cast<std::size_t>(size), '\0');
    in.readAt(0, data.data(), data.size());
    return data;
}

// Deflates data at level; returns false when the stream is not smaller, in which case
// the entry is stored. A stream as long as its original would read back as stored.
bool deflateEntry(platform::DeflateCodec& codec, const std::string& data, int level, std::string& out) {
    if (data.size() < 2) return false;
    out.resize(data.size() - 1);
    const std::size_t n = codec.deflateFitting(reinterpret_cast<unsigned char*>(out.data()), out.size(),
                                               reinterpret_cast<const unsigned char*>(data.data()), data.size(), level);
    out.resize(n);
    return n > 0;
}

}  // namespace

SgaPackResult PackSgaArchive(const std::string& sourceDir, const std::string& archivePath,
                             const SgaPackOptions& options) {
    if (options.Level < 0 || options.Level > 9) throw platform::ArchiveError("the level must be 0 to 9");
    std::string alias;
    if (!platform::utf8ToAnsiExact(options.Alias, alias) || alias.size() > 64 || alias.empty())
        throw platform::ArchiveError("the alias must be 1 to 64 characters of code page 1252");
    // Extraction makes the alias a folder below data: one name, not one it would refuse.
    if (alias == "." || alias == ".." || alias.find_first_of("\\/:") != std::string::npos)
        throw platform::ArchiveError("the alias must be one folder name: no \\, / or :, and not . or ..");
    const fsys::path root = platform::pathFromBytes(sourceDir);
    if (!platform::directoryExists(sourceDir)) throw platform::IoError(sourceDir, "not a directory");

    std::vector<PackDirectory> dirs;
    std::vector<PackFile> files;
    int skippedEntries = 0;
    platform::ThreadPool pool(platform::threadCountOr(options.Threads));
    collect(root, platform::pathFromBytes(archivePath), options.FollowLinks, pool, dirs, files,
            [&](const std::string& path, const std::string& why) {
                ++skippedEntries;
                if (options.Skipped) options.Skipped(path, why);
            });

    // Tables and names; their size is known before any entry is written.
    std::string names(1, '\0');
    std::vector<std::int32_t> dirNameOffsets(dirs.size(), 0), fileNameOffsets(files.size(), 0);
    for (std::size_t d = 1; d < dirs.size(); ++d) {
        dirNameOffsets[d] = static_cast<std::int32_t>(names.size());
        names += dirs[d].Path + '\0';
    }
    for (std::size_t j = 0; j < files.size(); ++j) {
        fileNameOffsets[j] = static_cast<std::int32_t>(names.size());
        names += files[j].Name + '\0';
    }
    const std::int64_t tocOffset = kSgaDataHeaderSize;
    const std::int64_t dirOffset = tocOffset + kSgaTocSize;
    const std::int64_t fileOffset = dirOffset + kSgaDirectorySize * static_cast<std::int64_t>(dirs.size());
    const auto fileEntrySize = static_cast<std::int64_t>(SgaFileEntrySize(options.Layout));
    const std::int64_t itemsOffset = fileOffset + fileEntrySize * static_cast<std::int64_t>(files.size());
    const std::int64_t dataHeaderSize = itemsOffset + static_cast<std::int64_t>(names.size());
    const std::int64_t dataOffset = kSgaFileHeaderSize + dataHeaderSize;

    SgaPackProgress progress;
    progress.EntriesTotal = static_cast<std::int64_t>(files.size());
    for (const PackFile& f : files) progress.BytesTotal += f.Size;

    // Written to a temporary file of its own, renamed over the archive at the end.
    platform::OutputFile out(archivePath);
    {
        out.write(std::string(static_cast<std::size_t>(dataOffset), '\0'));  // header and tables, written last
        std::int64_t at = 0;  // from dataOffset
        // Entries are read, checksummed and deflated on the pool's threads and written
        // here in the fixed order of files: the bytes do not depend on the thread count.
        struct PackedEntry {
            std::string Stored;  // the bytes after the entry header: the stream, or the file itself
            bool Deflated = false;
            std::uint32_t Crc = 0;
            std::int32_t Size = 0;
        };
        platform::Shelf<platform::DeflateCodec> codecs([] { return platform::makeDeflateCodec(); });
        platform::forEachInOrder<PackedEntry>(
            pool, files.size(), kPackInFlightBytes, [&](std::size_t j) { return 2 * files[j].Size; },
            [&](std::size_t j) {
                PackedEntry e;
                std::string data = readWhole(files[j].Source, files[j].Size);
                e.Crc = platform::crc32Of(data.data(), data.size());
                e.Size = static_cast<std::int32_t>(data.size());
                if (options.Level > 0) e.Deflated = deflateEntry(*codecs.take(), data, options.Level, e.Stored);
                if (!e.Deflated) e.Stored = std::move(data);
                return e;
            },
            [&](std::size_t j, PackedEntry e) {
                PackFile& f = files[j];
                at += kSgaEntryHeaderSize;
                if (dataOffset + at + static_cast<std::int64_t>(e.Stored.size()) > kMaxArchiveSize)
                    throw platform::ArchiveError("the archive would be larger than the 2 GiB the layout can hold");
                std::string header;
                putField(header, f.Name, 256);
                put32(header, f.ModTime);
                put32(header, e.Crc);
                out.write(header);
                out.write(e.Stored);
                f.EntryOffset = static_cast<std::int32_t>(at);
                f.CompressedSize = static_cast<std::int32_t>(e.Stored.size());
                f.UncompressedSize = e.Size;
                f.Flags = !e.Deflated ? kFlagStored
                          : options.Layout == SgaLayout::DawnOfWar ? kFlagDeflatedDawnOfWar
                                                                   : kFlagDeflatedHomeworld2;
                at += static_cast<std::int64_t>(e.Stored.size());
                ++progress.EntriesDone;
                progress.BytesDone += f.Size;
                if (options.Progress) options.Progress(progress);
            });
    }

    // The data header and tables, from offset 180.
    std::string tables;
    put32(tables, tocOffset);
    put16(tables, 1);
    put32(tables, dirOffset);
    put16(tables, static_cast<int>(dirs.size()));
    put32(tables, fileOffset);
    put16(tables, static_cast<int>(files.size()));
    put32(tables, itemsOffset);
    put16(tables, static_cast<int>(dirs.size() + files.size()));
    putField(tables, alias, 64);
    putField(tables, platform::ansiUpper(alias) == "DATA" ? std::string("data") : alias, 64);
    put16(tables, 0);
    put16(tables, static_cast<int>(dirs.size()));
    put16(tables, 0);
    put16(tables, static_cast<int>(files.size()));
    put16(tables, 0);
    for (std::size_t d = 0; d < dirs.size(); ++d) {
        put32(tables, dirNameOffsets[d]);
        put16(tables, dirs[d].FirstSubDir);
        put16(tables, dirs[d].NextSubDir);
        put16(tables, dirs[d].FirstFile);
        put16(tables, dirs[d].NextFile);
    }
    for (std::size_t j = 0; j < files.size(); ++j) {
        put32(tables, fileNameOffsets[j]);
        if (options.Layout == SgaLayout::DawnOfWar) put32(tables, files[j].Flags);
        else tables.push_back(static_cast<char>(files[j].Flags));
        put32(tables, files[j].EntryOffset);
        put32(tables, files[j].CompressedSize);
        put32(tables, files[j].UncompressedSize);
    }
    tables += names;

    // Digests: the header digest over the tables, the archive digest over everything
    // from offset 180 to the end, read back from the file.
    platform::Md5 headerDigest;
    headerDigest.update(kSgaHeaderDigestKey);
    headerDigest.update(tables);
    const auto opaqueB = headerDigest.finish();
    platform::Md5 archiveDigest;
    archiveDigest.update(kSgaArchiveDigestKey);
    archiveDigest.update(tables);
    const std::int64_t archiveSize = out.size();
    {
        std::vector<char> buf(1 << 20);
        for (std::int64_t pos = dataOffset; pos < archiveSize;) {
            std::size_t got = out.readSomeAt(pos, buf.data(), buf.size());
            if (got == 0) throw platform::IoError(out.path(), "cannot read back what was written");
            archiveDigest.update(buf.data(), got);
            pos += static_cast<std::int64_t>(got);
        }
    }
    const auto opaqueA = archiveDigest.finish();

    std::string header;
    putField(header, kSgaIdentifier, 8);
    put32(header, 2);
    header.append(reinterpret_cast<const char*>(opaqueA.data()), 16);
    std::string type;  // the archive's name in UTF-16LE
    const std::string stem = platform::pathFromBytes(archivePath).stem().string();
    for (std::size_t i = 0; i < stem.size() && i < 63; ++i) {
        type.push_back(static_cast<unsigned char>(stem[i]) < 0x80 ? stem[i] : '_');
        type.push_back('\0');
    }
    putField(header, type, 128);
    header.append(reinterpret_cast<const char*>(opaqueB.data()), 16);
    put32(header, dataHeaderSize);
    put32(header, dataOffset);
    header += tables;

    out.writeAt(0, header.data(), header.size());
    out.close();
    return {static_cast<int>(dirs.size()), static_cast<int>(files.size()), archiveSize, skippedEntries};
}
