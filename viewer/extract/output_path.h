#pragma once
// The one place where a path taken from an archive becomes a path on disk. Archive
// paths use "\" (a "/" counts as a separator too); the disk path uses the platform's
// separator. Anything that could leave the output root is refused, and so is anything
// that would be written through a link below it.
#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "directory.h"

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

// The output root of an extraction as an open directory, and the directories below it
// reached level by level from open handles, never through a link (one already on disk
// or one planted while the command runs): a path through a link is refused like a path
// that leaves the root. The directories used last stay open, so that creating or
// reaching a directory costs time in proportion to its path, not to its depth times
// the number of its levels. Safe to use from several threads.
class OutputTree {
public:
    // root is the open root directory; rootPath its disk path ending in the separator.
    OutputTree(platform::Directory root, std::string rootPath);
    OutputTree(OutputTree&& other) noexcept;

    // The root's disk path, ending in the platform's separator.
    const std::string& path() const { return rootPath_; }
    const platform::Directory& root() const { return root_; }

    // Called for each directory level created: the level's path as the archive writes
    // it (up to that level) and its disk path.
    using CreatedLevel = std::function<void(std::string_view archiveLevel, const std::string& diskPath)>;

    // The directory archiveDir (an archive path; "" for the root) below the root. With
    // create, its missing levels are made outermost first and onCreated is told of
    // each. Returns an invalid Directory with refusal set when the path may not be
    // written (see ArchivePathToDisk) or goes through a link. Throws IoError when a
    // level is missing (without create), is a file, or cannot be made.
    platform::Directory directory(std::string_view archiveDir, bool create, std::string& refusal,
                                  const CreatedLevel& onCreated = {});

    // Where the file archivePath goes: its directory (which must exist) and its name
    // on disk. Dir is invalid and Refusal set when the path may not be written.
    struct Place {
        platform::Directory Dir;
        std::string Name;
        std::string Path;  // the file's disk path
        std::string Refusal;
        bool ok() const { return Refusal.empty(); }
    };
    Place place(std::string_view archivePath);

private:
    platform::Directory cached(const std::string& key);
    void remember(const std::string& key, const platform::Directory& dir);

    platform::Directory root_;
    std::string rootPath_;
    std::mutex mutex_;
    // The directories used last, by their path below the root (components joined by
    // "\"), most recent first.
    std::list<std::pair<std::string, platform::Directory>> recent_;
    std::unordered_map<std::string, std::list<std::pair<std::string, platform::Directory>>::iterator> byKey_;
};

// The output roots of one extraction run, by their disk paths (ending in the
// separator): the top folder the run prepares (the data directory, or a folder the
// user chose) and the roots below it, such as the alias folder, each reached from the
// one above it without following a link. A root reached only through a link is
// refused, and with it everything below it. Safe to use from several threads.
class OutputRoots {
public:
    // Prepares the top folder at path (a disk path): created when missing, then held
    // open. Its last level is never reached through a link unless followLink (a folder
    // the user named). Returns true when it was created. Throws IoError when it cannot
    // be created or opened or is a file; a link leaves it refused, with refusal set.
    // A folder prepared before keeps what it was prepared as (and returns false).
    bool prepare(const std::string& path, bool followLink, std::string& refusal);

    // OutputTree::directory and OutputTree::place for the root at the disk path root.
    // A root below a prepared folder is opened the first time it is named; a root that
    // is neither is opened as given.
    platform::Directory directory(const std::string& root, std::string_view archiveDir, bool create,
                                  std::string& refusal, const OutputTree::CreatedLevel& onCreated = {});
    OutputTree::Place place(const std::string& root, std::string_view archivePath);

private:
    // The tree of root, or null with refusal set.
    OutputTree* treeOf(const std::string& root, std::string& refusal);

    struct Root {
        std::unique_ptr<OutputTree> Tree;  // null when refused
        std::string Refusal;
    };
    std::mutex mutex_;
    std::map<std::string, Root> roots_;
};
