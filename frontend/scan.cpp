/*
 * Classifies the root first and returns early, with no entries, when it cannot be used. Otherwise
 * it walks the tree breadth first, with the growing list of directories as its own queue, and
 * sorts matching files into one bucket per kind. The buckets are joined at the end. A set of
 * directory identities, shared by the whole walk, keeps linked directories from being entered
 * twice.
 */
#include "scan.h"

#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "dir_listing.h"
#include "errors.h"
#include "fs.h"

namespace mirelund {
namespace {

struct IdentityHash {
    std::size_t operator()(const platform::DirectoryIdentity& id) const {
        return std::hash<std::uint64_t>()(id.Node * 0x9E3779B97F4A7C15ull ^ id.Device);
    }
};

}  // namespace

ScanResult scanForScripts(const std::string& root, const std::vector<std::string>& kinds) {
    ScanResult result;
    if (!platform::directoryExists(root)) {
        std::error_code error;
        std::filesystem::file_status status = std::filesystem::status(platform::pathFromBytes(root), error);
        // Tested before error, because a lookup that finds nothing may set error as well and would
        // then count as Unreadable.
        if (root.empty() || status.type() == std::filesystem::file_type::not_found) {
            result.Root = RootState::Missing;
        } else if (error) {
            result.Root = RootState::Unreadable;
            result.RootError = error.message();
        } else {
            result.Root = RootState::NotADirectory;
        }
        return result;
    }

    std::unordered_set<platform::DirectoryIdentity, IdentityHash> seen;
    // The root's identity goes in first, so a link below that leads back to it is not walked
    // again.
    try {
        seen.insert(platform::directoryIdentity(root));
    } catch (const platform::IoError& e) {
        result.Root = RootState::Unreadable;
        result.RootError = e.reason();
        return result;
    }

    std::vector<std::string> patterns;
    for (const std::string& kind : kinds) patterns.push_back("*." + kind);
    // byKind[k] belongs to kinds[k]; this keeps the grouping although each directory is listed
    // once for all kinds.
    std::vector<std::vector<std::string>> byKind(kinds.size());

    // Lists dir once: new subdirectories go to the end of the walk, scripts to their
    // kinds. False when dir cannot be listed.
    auto listOne = [&](const std::string& dir, bool isRoot) {
        std::vector<platform::DirectoryEntry> entries;
        try {
            entries = platform::listDirectory(dir, platform::ListingMode::Directories);
        } catch (const platform::IoError& e) {
            if (isRoot) {
                result.Root = RootState::Unreadable;
                result.RootError = e.reason();
            } else {
                // The directory stays in the result: it was added when its parent was listed.
                ++result.UnreadableDirectories;
            }
            return false;
        }
        for (const platform::DirectoryEntry& e : entries) {
            if (e.IsDirectory) {
                if (seen.insert(e.Identity).second)
                    result.Directories.push_back(dir + platform::kPathSeparator + e.Name);
                continue;
            }
            // The loop does not stop at a match, so a kind given twice lists its files twice.
            for (std::size_t k = 0; k < patterns.size(); ++k)
                if (platform::wildcardMatch(patterns[k], e.Name))
                    byKind[k].push_back(dir + platform::kPathSeparator + e.Name);
        }
        return true;
    };

    if (!listOne(root, true)) return result;
    // The size is read anew on each pass, so directories found meanwhile are visited too.
    for (std::size_t next = 0; next < result.Directories.size(); ++next) {
        std::string dir = result.Directories[next];  // a copy: the list grows meanwhile
        listOne(dir, false);
    }

    std::size_t total = 0;
    for (const auto& list : byKind) total += list.size();
    result.Scripts.reserve(total);
    for (auto& list : byKind)
        for (std::string& path : list) result.Scripts.push_back(std::move(path));
    return result;
}

std::string directoryCountText(const ScanResult& scan) {
    std::string text = std::to_string(scan.Directories.size()) + " directories.";
    if (scan.UnreadableDirectories)
        text += " " + std::to_string(scan.UnreadableDirectories) + " unreadable.";
    return text;
}

std::string scriptCountText(const ScanResult& scan) {
    return std::to_string(scan.Scripts.size()) + " script files.";
}

}  // namespace mirelund
