#pragma once
// Directory listing by mode and wildcard, the way the programs search a directory:
// the directory mode gives the subdirectories and plain files of one directory, the
// file mode the plain files whose names match a wildcard. Both skip "." and "..",
// hidden entries (names beginning with "." off Windows; the hidden and system marks on
// Windows) and anything that is neither a directory nor a plain file. Links are
// followed: a link to a directory counts as a directory, a link to a file as a file,
// and a dangling link, like an entry that vanishes while it is inspected, is left out.
// Entries come sorted without regard to letter case (ASCII letters compared as upper
// case, as the Windows file system orders them; names equal but for case are then
// ordered by their bytes), so a listing is the same on every machine.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class ListingMode {
    Directories,  // subdirectories and plain files
    Files,        // plain files whose names match the pattern
};

// What identifies a directory on its file system, whatever path reached it: two
// paths with the same identity name one directory (a link, a bind mount).
struct DirectoryIdentity {
    std::uint64_t Device = 0;
    std::uint64_t Node = 0;
    bool operator==(const DirectoryIdentity&) const = default;
};

struct DirectoryEntry {
    std::string Name;           // the entry's name alone, native bytes
    bool IsDirectory = false;   // false: a plain file
    DirectoryIdentity Identity; // of the directory (or the link's target); files: zero
};

// Lists the directory dir (used as given; its entries are dir + separator + Name).
// In Files mode only plain files whose names match pattern (see wildcardMatch) are
// returned. Throws IoError when dir cannot be opened or read.
std::vector<DirectoryEntry> listDirectory(const std::string& dir, ListingMode mode,
                                          std::string_view pattern = "*");

// The identity of the directory at path (links followed). Throws IoError when path is
// not a directory that can be inspected.
DirectoryIdentity directoryIdentity(const std::string& path);

// True when name matches pattern: "*" stands for any run of characters, "?" for one
// character; ASCII letters compare without regard to case. "*.ship" matches every
// name that ends in ".ship", ".SHIP" or ".Ship".
bool wildcardMatch(std::string_view pattern, std::string_view name);

// Orders two names without regard to ASCII letter case (letters compared as upper
// case); names equal but for case are ordered by their bytes. True when a < b.
bool lessIgnoringCase(std::string_view a, std::string_view b);

}  // namespace platform
