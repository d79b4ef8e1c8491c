#pragma once
// The script scan behind the Scan button, as a plain function over the file system.
#include <cstddef>
#include <string>
#include <vector>

namespace mirelund {

// What the scan found at the root itself.
enum class RootState {
    Listed,         // a directory, listed
    Missing,        // nothing of that name
    NotADirectory,  // a file (or something else that is not a directory)
    Unreadable,     // a directory that cannot be listed, or a path that cannot be looked at
};

struct ScanResult {
    RootState Root = RootState::Listed;
    std::string RootError;  // why, when Root is Unreadable
    // Every directory below the root, breadth first, each a full path (lstDir).
    std::vector<std::string> Directories;
    // The scripts of the checked kinds, grouped by kind in the order given, within a
    // kind the root's own scripts first, then the directories' in Directories order,
    // each directory's in listing order (lstLua).
    std::vector<std::string> Scripts;
    // Directories below the root that could not be listed (still in Directories).
    std::size_t UnreadableDirectories = 0;
};

// Scans root, used exactly as typed (a separator is always inserted between it and an
// entry name, even after a trailing one), for the scripts whose names end in "." and
// one of kinds, ignoring letter case. Every directory is listed once: one listing per
// directory sorts its entries into subdirectories and scripts of every kind. A
// directory reached again through a link is not listed twice, so link loops end. A
// root that is missing, names a file or cannot be listed gives an empty result and says
// so in Root; a directory below it that cannot be listed is counted in
// UnreadableDirectories and the scan goes on.
ScanResult scanForScripts(const std::string& root, const std::vector<std::string>& kinds);

// "12 directories." and, when some could not be read, " 2 unreadable." after it.
std::string directoryCountText(const ScanResult& scan);
// "40 script files."
std::string scriptCountText(const ScanResult& scan);

}  // namespace mirelund
