#pragma once
// Writes an SGA archive of a directory tree in the layout the reader reads and that
// the games accept: one TOC, directory 0 the root, every directory's subdirectories
// contiguous (breadth first), names sorted byte-wise so that the same tree always
// gives the same bytes, a 264-byte entry header (name, modification time, CRC32)
// before each entry's data, and both MD5 digests of the file header. The file
// entries are those of the Homeworld 2 layout (deflated entries flagged 0x20) or of
// the Dawn of War layout (flagged 0x10), as the options say.
#include <cstdint>
#include <functional>
#include <string>

#include "sga_format.h"

// Fixed texts that precede the data the two digests cover.
inline constexpr std::string_view kSgaArchiveDigestKey = "E01519D6-2DB7-4640-AF54-0A23319C56C3";
inline constexpr std::string_view kSgaHeaderDigestKey = "DFC9AF62-FC1B-4180-BC27-11CCE87D3EFF";
inline constexpr std::int32_t kSgaEntryHeaderSize = 264;

struct SgaPackProgress {
    std::int64_t EntriesDone = 0, EntriesTotal = 0;
    std::int64_t BytesDone = 0, BytesTotal = 0;  // bytes of the source files
};

struct SgaPackOptions {
    std::string Alias = "Data";
    int Level = 9;  // zlib level 0 to 9
    SgaLayout Layout = SgaLayout::Homeworld2;
    // Threads that read and deflate entries (0: platform::defaultThreadCount()). The
    // archive's bytes are the same whatever the count.
    int Threads = 0;
    std::function<void(const SgaPackProgress&)> Progress;  // after each entry, in order
    // Links in the source tree are left out unless this is set; then a link to a file
    // inside the tree is packed as that file (links to directories, out of the tree,
    // to nothing or in a loop are still left out).
    bool FollowLinks = false;
    // Told of each entry of the source tree left out (a link, a pipe, a device): its
    // path and why.
    std::function<void(const std::string& path, const std::string& why)> Skipped;
};

struct SgaPackResult {
    int Directories = 0;
    int Files = 0;
    std::int64_t ArchiveSize = 0;
    int Skipped = 0;  // entries of the source tree left out
};

// Packs sourceDir (followed when it is itself a link) into archivePath; what else is
// left out, see SgaPackOptions. Names the layout cannot hold (a "\" in a name, a
// character outside code page 1252, a name over 255 bytes, more than 32,767
// directories or files) throw ArchiveError before anything is written; an archive
// that would pass 2 GiB throws ArchiveError and leaves nothing behind. The archive is
// written to a temporary file beside it and renamed into place at the end. IoError
// names the path and the reason of any file-system failure.
SgaPackResult PackSgaArchive(const std::string& sourceDir, const std::string& archivePath,
                             const SgaPackOptions& options);
