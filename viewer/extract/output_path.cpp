/*
 * Turns archive paths into places on disk and keeps them below an output root. A path is first
 * checked as text; OutputTree then walks its directories from open handles, one level at a time,
 * and keeps recently used ones in a small cache under a mutex. OutputRoots holds one tree per root
 * path: prepare() sets up the top folder, and later calls find a tree through treeOf(), which
 * opens roots below a prepared one on first use. Refusals come back as text, while disk failures
 * are thrown.
 */
#include "output_path.h"

#include <vector>

#include "fs.h"
#include "text.h"

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Why archivePath may not be written below an output root; "" when it may.
std::string refusal(std::string_view archivePath) {
    if (archivePath.empty()) return "the path is empty";
    if (archivePath.find('\0') != std::string_view::npos) return "the path holds a NUL character";
    if (isSeparator(archivePath.front())) return "the path is rooted";
    // Callers that pass a directory have to strip its trailing separators first, as
    // OutputTree::directory does.
    if (isSeparator(archivePath.back())) return "the path names no file";
    if (archivePath.size() >= 2 && archivePath[1] == ':' &&
        ((archivePath[0] >= 'A' && archivePath[0] <= 'Z') || (archivePath[0] >= 'a' && archivePath[0] <= 'z')))
        return "the path names a drive";
    std::size_t start = 0;
    for (;;) {
        std::size_t end = start;
        while (end < archivePath.size() && !isSeparator(archivePath[end])) ++end;
        const std::string_view component = archivePath.substr(start, end - start);
        // Only a component that is exactly ".." is refused; a name such as "a..b" passes. A "."
        // passes too, so place() checks for it as a file name.
        if (component == "..") return "the path climbs out of the output root";
        if (end == archivePath.size()) return {};
        start = end + 1;
    }
}

// How many directories OutputTree keeps open.
constexpr std::size_t kOpenDirectories = 64;

}  // namespace

// The check runs on the archive's own text, before separators and characters are converted. The
// root is put in front unchanged: no separator is added, so root has to end in one.
OutputPath ArchivePathToDisk(std::string_view root, std::string_view archivePath) {
    OutputPath out;
    out.Refusal = refusal(archivePath);
    if (!out.ok()) return out;
    std::string native;
    native.reserve(archivePath.size());
    for (char c : archivePath) native.push_back(isSeparator(c) ? platform::kPathSeparator : c);
    native = platform::pathFromAnsi(native);
    out.Path.reserve(root.size() + native.size());
    out.Path.append(root);
    out.Path.append(native);
    return out;
}

OutputTree::OutputTree(platform::Directory root, std::string rootPath)
    : root_(std::move(root)), rootPath_(std::move(rootPath)) {}

// A mutex cannot be moved, so the new tree gets a fresh one and other's is not locked: no other
// thread may be using other. Moving a std::list keeps its iterators valid, so those in byKey_
// still point at the moved entries.
OutputTree::OutputTree(OutputTree&& other) noexcept
    : root_(std::move(other.root_)),
      rootPath_(std::move(other.rootPath_)),
      recent_(std::move(other.recent_)),
      byKey_(std::move(other.byKey_)) {}

// Gives an invalid Directory on a miss. A hit is returned by value, so the caller's handle does
// not depend on the entry staying in the cache. The splice relinks the entry at the front without
// invalidating its iterator, so byKey_ needs no update.
platform::Directory OutputTree::cached(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = byKey_.find(key);
    if (it == byKey_.end()) return {};
    recent_.splice(recent_.begin(), recent_, it->second);
    return it->second->second;
}

void OutputTree::remember(const std::string& key, const platform::Directory& dir) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = byKey_.find(key);
    // Two threads can reach the same directory at once; the second finds the key here and the
    // first handle stays.
    if (it != byKey_.end()) {
        recent_.splice(recent_.begin(), recent_, it->second);
        return;
    }
    recent_.emplace_front(key, dir);
    byKey_[key] = recent_.begin();
    if (recent_.size() > kOpenDirectories) {
        // The map entry goes first because its key is read from the list entry that pop_back
        // destroys.
        byKey_.erase(recent_.back().first);
        recent_.pop_back();
    }
}

platform::Directory OutputTree::directory(std::string_view archiveDir, bool create, std::string& refused,
                                          const CreatedLevel& onCreated) {
    refused.clear();
    while (!archiveDir.empty() && isSeparator(archiveDir.back())) archiveDir.remove_suffix(1);
    // Reached for "" and also for a path of separators only, since they are stripped before the
    // refusal check.
    if (archiveDir.empty()) return root_;
    refused = refusal(archiveDir);
    if (!refused.empty()) return {};

    // The levels (empty components of doubled separators are the same level) and the
    // key of the whole path, with where each level's key ends.
    struct Level {
        std::size_t Start, End;  // in archiveDir
        std::size_t KeyEnd;
    };
    std::vector<Level> levels;
    std::string key;
    key.reserve(archiveDir.size());
    for (std::size_t start = 0; start <= archiveDir.size();) {
        std::size_t end = start;
        while (end < archiveDir.size() && !isSeparator(archiveDir[end])) ++end;
        if (end > start) {
            if (!key.empty()) key.push_back('\\');
            key.append(archiveDir.substr(start, end - start));
            levels.push_back({start, end, key.size()});
        }
        start = end + 1;
    }

    // Most often the directory itself or its parent was used a moment ago; otherwise
    // the walk starts at the root.
    if (platform::Directory dir = cached(key); dir.valid()) return dir;
    std::size_t from = 0;
    platform::Directory dir = root_;
    if (levels.size() > 1) {
        if (platform::Directory parent = cached(key.substr(0, levels[levels.size() - 2].KeyEnd)); parent.valid()) {
            dir = std::move(parent);
            // With the parent at hand, only the last level is left to open or create.
            from = levels.size() - 1;
        }
    }
    for (std::size_t i = from; i < levels.size(); ++i) {
        const Level& level = levels[i];
        const std::string_view written = archiveDir.substr(0, level.End);
        bool created = false;
        try {
            // Each level is asked of the handle of the one before it, so the levels already passed
            // are not looked up again by path.
            dir = dir.child(platform::pathFromAnsi(archiveDir.substr(level.Start, level.End - level.Start)), create,
                            &created);
        } catch (const platform::LinkError&) {
            refused = "the path goes through the link " + std::string(written);
            return {};
        }
        if (created && onCreated) onCreated(written, ArchivePathToDisk(rootPath_, written).Path);
        // The parent and the directory itself: what the next calls ask for.
        if (i + 2 >= levels.size()) remember(key.substr(0, level.KeyEnd), dir);
    }
    return dir;
}

OutputTree::Place OutputTree::place(std::string_view archivePath) {
    Place out;
    const OutputPath disk = ArchivePathToDisk(rootPath_, archivePath);
    if (!disk.ok()) {
        out.Refusal = disk.Refusal;
        return out;
    }
    // Splits after the last separator: "a\b.txt" gives cut 2, the directory "a\" and the name
    // "b.txt". Without a separator cut is 0 and the file goes into the root itself.
    std::size_t cut = archivePath.size();
    while (cut > 0 && !isSeparator(archivePath[cut - 1])) --cut;
    const std::string_view name = archivePath.substr(cut);
    if (name == ".") {
        out.Refusal = "the path names no file";
        return out;
    }
    // Nothing is created here, so the directories have to be made before the files are placed.
    out.Dir = directory(archivePath.substr(0, cut), false, out.Refusal);
    if (!out.ok()) return out;
    out.Name = platform::pathFromAnsi(name);
    out.Path = disk.Path;
    return out;
}

namespace {

std::string withSeparator(std::string path) {
    if (path.empty() || path.back() != platform::kPathSeparator) path.push_back(platform::kPathSeparator);
    return path;
}

// A disk path below a root as the archive path it came from: separators as "\", code
// page 1252 text.
std::string asArchivePath(std::string_view native) {
    std::string out = platform::pathToAnsi(std::string(native));
    for (char& c : out)
        if (c == platform::kPathSeparator) c = '\\';
    return out;
}

std::string linkRefusal(const std::string& path) {
    std::string shown = platform::pathToAnsi(path);
    while (shown.size() > 1 && shown.back() == platform::kPathSeparator) shown.pop_back();
    return "the path goes through the link " + shown;
}

}  // namespace

bool OutputRoots::prepare(const std::string& path, bool followLink, std::string& refusal) {
    refusal.clear();
    {
        // Prepared before in this run (plans appended to one another): its tree stays,
        // for entries being copied on other threads hold it.
        std::lock_guard<std::mutex> lock(mutex_);
        // Only a root that has a tree is kept; one refused earlier is tried again.
        if (auto it = roots_.find(withSeparator(path)); it != roots_.end() && it->second.Tree) return false;
    }
    std::string top = path;
    while (top.size() > 1 && top.back() == platform::kPathSeparator) top.pop_back();
    const std::size_t cut = top.find_last_of(platform::kPathSeparator == '/' ? "/" : "\\/");
    // "/out" gives the parent "/" and the name "out"; a bare "out" gives the parent ".". For "/"
    // the name is empty, and the folder is opened directly below.
    const std::string parent = cut == std::string::npos ? std::string(".") : top.substr(0, cut == 0 ? 1 : cut);
    const std::string name = cut == std::string::npos ? top : top.substr(cut + 1);
    bool created = false;
    Root root;
    try {
        platform::Directory dir;
        if (followLink || name.empty() || name == "." || name == "..") {
            if (!platform::directoryExists(top)) {
                platform::createDirectory(top);
                created = true;
            }
            dir = platform::Directory::open(top);
        } else {
            // Asking the open parent for the last level is what lets a link there be noticed, as
            // LinkError. Creation is requested for that level only.
            dir = platform::Directory::open(parent).child(name, true, &created);
        }
        root.Tree = std::make_unique<OutputTree>(std::move(dir), withSeparator(path));
    } catch (const platform::LinkError&) {
        // The root is still recorded, without a tree, so that treeOf() refuses it and everything
        // below it with the same reason.
        root.Refusal = refusal = linkRefusal(top);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    roots_[withSeparator(path)] = std::move(root);
    return created;
}

// The pointer stays usable after the lock is released: roots_ never erases an entry, and prepare()
// returns early for a root that has a tree.
OutputTree* OutputRoots::treeOf(const std::string& root, std::string& refusal) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = roots_.find(root); it != roots_.end()) {
        refusal = it->second.Refusal;
        return it->second.Tree.get();
    }
    // Below the longest root known: reached from it, level by level.
    Root found;
    // Keys end in a separator, so "/d/" is not taken as a prefix of "/data/". With "/d/" and
    // "/d/alias/" known, "/d/alias/x/" picks the second, length 9, and "x/" is left to walk.
    const Root* above = nullptr;
    std::size_t aboveLength = 0;
    for (const auto& [path, r] : roots_)
        if (path.size() > aboveLength && path.size() < root.size() && root.compare(0, path.size(), path) == 0) {
            above = &r;
            aboveLength = path.size();
        }
    if (above && !above->Tree) {
        found.Refusal = above->Refusal;
    } else if (above) {
        // A missing level throws here, before anything is stored in roots_, so a later call tries
        // again. A link is instead remembered as a refusal.
        std::string why;
        platform::Directory dir = above->Tree->directory(asArchivePath(std::string_view(root).substr(aboveLength)),
                                                         false, why);
        if (dir.valid())
            found.Tree = std::make_unique<OutputTree>(std::move(dir), root);
        else
            found.Refusal = why;
    } else {
        found.Tree = std::make_unique<OutputTree>(platform::Directory::open(root), root);
    }
    Root& r = roots_[root] = std::move(found);
    refusal = r.Refusal;
    return r.Tree.get();
}

platform::Directory OutputRoots::directory(const std::string& root, std::string_view archiveDir, bool create,
                                           std::string& refusal, const OutputTree::CreatedLevel& onCreated) {
    OutputTree* tree = treeOf(root, refusal);
    if (!tree) return {};
    // The walk runs outside the roots' lock, so threads hold each other up only for the tree
    // lookup.
    return tree->directory(archiveDir, create, refusal, onCreated);
}

OutputTree::Place OutputRoots::place(const std::string& root, std::string_view archivePath) {
    OutputTree::Place out;
    OutputTree* tree = treeOf(root, out.Refusal);
    // treeOf() has already put the reason in out.Refusal, so the caller sees ok() as false.
    if (!tree) return out;
    return tree->place(archivePath);
}
