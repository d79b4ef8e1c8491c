#pragma once
// The one place where a path taken from an archive becomes a path on disk. Archive
// paths use "\" (a "/" counts as a separator too); the disk path uses the platform's
// separator. Anything that could leave the output root is refused.
#include <string>
#include <string_view>

// A disk path, or why the archive path was refused.
struct OutputPath {
    std::string Path;     // root followed by the archive path, platform separators
    std::string Refusal;  // empty when Path is usable; otherwise the reason, for the log
    bool ok() const { return Refusal.empty(); }
};

// Joins root (a disk path ending in the platform's separator) and archivePath.
// Refuses: an empty path; a NUL character; a rooted path (a separator first, which
// also covers a doubled separator at the start); a drive letter first ("C:"); a ".."
// component; a separator at the end (no file name).
OutputPath ArchivePathToDisk(std::string_view root, std::string_view archivePath);
