/*
 * Lists one directory in a fixed order, matches names against wildcards and determines which
 * directory a path really leads to. Each listDirectory reads raw entries, drops hidden and special
 * ones, inspects directories for their identity, and sorts what is left through lessIgnoringCase.
 * The Windows half talks to the system in wide characters and converts at the edges, while the
 * POSIX half resolves entries against the open directory's descriptor. Name comparison and
 * wildcard matching share upperAscii, so both treat case alike.
 */
#include "dir_listing.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "errors.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace platform {
namespace {

// Independent of the locale: bytes outside a to z, accented letters included, pass unchanged.
char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

void sortEntries(std::vector<DirectoryEntry>& entries) {
    std::sort(entries.begin(), entries.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
        return lessIgnoringCase(a.Name, b.Name);
    });
}

#ifdef _WIN32

std::wstring widen(const std::string& s) {
    if (s.empty()) return {};
    // The first call measures and the second converts. The length is given explicitly, so no
    // terminator is counted.
    int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

std::string narrow(const wchar_t* w) {
    // With length -1 the count includes the terminator: "ab" gives 3 and a string of 2. A result
    // of 1 is an empty name and 0 a failure; both return empty.
    int n = WideCharToMultiByte(CP_ACP, 0, w, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string s(static_cast<std::size_t>(n - 1), '\0');
    WideCharToMultiByte(CP_ACP, 0, w, -1, s.data(), n, nullptr, nullptr);
    return s;
}

bool identityOf(const std::string& path, DirectoryIdentity& out) {
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a directory. Access 0 asks for
    // metadata alone, and full sharing avoids disturbing other users of it. Links are followed, so
    // the identity is the target's.
    HANDLE h = CreateFileW(widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (!ok || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    out.Device = info.dwVolumeSerialNumber;
    // The two halves form one 64-bit number: high 1 and low 2 give 4294967298.
    out.Node = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

#else

bool identityAt(int dirFd, const char* name, struct stat& st) {
    // Flags 0 make fstatat follow links, so st describes the target and a dangling link fails.
    return fstatat(dirFd, name, &st, 0) == 0;
}

#endif

}  // namespace

bool lessIgnoringCase(std::string_view a, std::string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so bytes from 128 up sort after ASCII whether or not plain char is
        // signed.
        unsigned char x = static_cast<unsigned char>(upperAscii(a[i]));
        unsigned char y = static_cast<unsigned char>(upperAscii(b[i]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    // Reached when the names differ at most in case. The byte order keeps the sort deterministic:
    // "A.txt" comes before "a.txt".
    return a < b;
}

bool wildcardMatch(std::string_view pattern, std::string_view name) {
    // Greedy matching with one back-track point: the last '*' seen.
    std::size_t p = 0, n = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        // The star is tested before literal characters, so a '*' in the name cannot use it up as
        // an ordinary match. It first stands for nothing; starN remembers where its run began.
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || upperAscii(pattern[p]) == upperAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            // A mismatch lets the last star take one more character and retries behind it. For
            // "*.ship" and "a.b.ship" the first dot matches, 's' fails against 'b', and matching
            // resumes at index 2 until the second dot fits. Earlier stars need no retry, since the
            // last one can absorb whatever they could.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The name is used up; the match holds if nothing but stars was left of the pattern.
    return p == pattern.size();
}

#ifdef _WIN32

DirectoryIdentity directoryIdentity(const std::string& path) {
    DirectoryIdentity id;
    if (!identityOf(path, id)) throw IoError(path, "not a directory that can be inspected");
    return id;
}

std::vector<DirectoryEntry> listDirectory(const std::string& dir, ListingMode mode, std::string_view pattern) {
    std::vector<DirectoryEntry> entries;
    std::string prefix = dir + "\\";
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileExW(widen(prefix + "*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD e = GetLastError();
        // No entry matched "*", which counts as an empty directory rather than an error.
        if (e == ERROR_FILE_NOT_FOUND) return entries;
        throw IoError(dir, "cannot list directory (error " + std::to_string(e) + ")");
    }
    do {
        std::string name = narrow(data.cFileName);
        // In a do-while, continue jumps to the condition, so FindNextFileW still advances.
        if (name.empty() || name == "." || name == "..") continue;
        if (data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
        bool isDir = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (mode == ListingMode::Files && (isDir || !wildcardMatch(pattern, name))) continue;
        DirectoryEntry e{name, isDir, {}};
        // A directory whose identity cannot be read is left out, so listed directories carry a
        // usable one.
        if (isDir && !identityOf(prefix + name, e.Identity)) continue;
        entries.push_back(std::move(e));
    } while (FindNextFileW(h, &data));
    // Read before FindClose, which may overwrite the last error.
    DWORD e = GetLastError();
    FindClose(h);
    if (e != ERROR_NO_MORE_FILES) throw IoError(dir, "cannot list directory (error " + std::to_string(e) + ")");
    sortEntries(entries);
    return entries;
}

#else

DirectoryIdentity directoryIdentity(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) throw IoError(path, std::strerror(errno));
    if (!S_ISDIR(st.st_mode)) throw IoError(path, "not a directory");
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::vector<DirectoryEntry> listDirectory(const std::string& dir, ListingMode mode, std::string_view pattern) {
    DIR* d = opendir(dir.c_str());
    if (!d) throw IoError(dir, std::strerror(errno));
    // Closes the stream on every way out, including the throws below. The descriptor from dirfd
    // belongs to the stream and must not be closed separately.
    struct Closer {
        DIR* d;
        ~Closer() { closedir(d); }
    } closer{d};
    int fd = dirfd(d);

    std::vector<DirectoryEntry> entries;
    for (;;) {
        // readdir returns null both at the end and on failure; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        struct dirent* ent = readdir(d);
        if (!ent) {
            if (errno != 0) throw IoError(dir, std::strerror(errno));
            break;
        }
        const char* name = ent->d_name;
        if (name[0] == '.' || name[0] == '\0') continue;  // ".", ".." and hidden names
        unsigned char type = ent->d_type;
        if (mode == ListingMode::Files) {
            // Rejects what the type and name already rule out, sparing a stat. A link to a
            // directory gets past this and is dropped once its target is known.
            if (type == DT_DIR || !wildcardMatch(pattern, name)) continue;
        }
        bool isDir = false;
        DirectoryIdentity id;
        // A known plain file needs no stat; links and file systems that report no type do.
        if (type == DT_REG) {
            isDir = false;
        } else if (type == DT_DIR || type == DT_LNK || type == DT_UNKNOWN) {
            struct stat st;
            if (!identityAt(fd, name, st)) continue;  // vanished or dangling
            if (S_ISDIR(st.st_mode)) {
                isDir = true;
                id = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
            } else if (!S_ISREG(st.st_mode)) {
                continue;
            }
        } else {
            continue;  // devices, pipes, sockets
        }
        if (isDir && mode == ListingMode::Files) continue;
        entries.push_back(DirectoryEntry{name, isDir, id});
    }
    sortEntries(entries);
    return entries;
}

#endif

}  // namespace platform
