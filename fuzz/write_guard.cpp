// The write guard of fuzz_support.h. It replaces the C library's calls that create,
// open for writing, rename or delete files and directories with checking versions
// that hand on to the real ones; link it only into the fuzz programs that use it.
#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "fuzz_support.h"

namespace {

// The hooks below share this flag and the list; the flag is off from the start, so writes before
// watchWrites pass unchecked.
bool watching = false;
// Compared as plain text with normalised paths: an entry must be absolute, without a trailing
// slash or .. components.
std::vector<std::string> allowedPaths;

// True when absolute is a temporary file of the programs' naming (".tarrock-...tmp",
// see output_file.h) in the directory of the allowed path a: every output is written
// through one beside its target.
bool temporaryBeside(const std::string& absolute, const std::string& a) {
    // For an allowed /s/out.txt, cut is 2: /s/.tarrock-1.tmp passes, while /s/x/.tarrock-1.tmp and
    // the bare /s/.tarrock-.tmp, with nothing between prefix and suffix, do not.
    const std::size_t cut = a.rfind('/');
    if (cut == std::string::npos || absolute.size() <= cut + 1 || absolute.compare(0, cut + 1, a, 0, cut + 1) != 0)
        return false;
    const std::string name = absolute.substr(cut + 1);
    const std::string prefix = ".tarrock-", suffix = ".tmp";
    return name.find('/') == std::string::npos && name.size() > prefix.size() + suffix.size() &&
           name.compare(0, prefix.size(), prefix) == 0 &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool allowed(const std::string& absolute) {
    for (const std::string& a : allowedPaths) {
        if (absolute == a || temporaryBeside(absolute, a)) return true;
        // The slash test keeps a mere common beginning out: with /s/out allowed, /s/out/a passes
        // and /s/out2 does not.
        if (absolute.size() > a.size() && absolute.compare(0, a.size(), a) == 0 && absolute[a.size()] == '/')
            return true;
    }
    return false;
}

// The directory an open directory handle stands for, from /proc.
std::string directoryOf(int dirfd) {
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(dirfd);
    // readlink adds no terminating NUL, so the string is built from the count it returns.
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    fuzz::check(n > 0, "cannot tell the directory of handle " + std::to_string(dirfd));
    return std::string(target, static_cast<std::size_t>(n));
}

// Checks path (relative ones from the directory of dirfd) for what.
void checkPath(const char* path, const char* what, int dirfd = AT_FDCWD) {
    if (!watching || !path) return;
    watching = false;  // the check itself must not be checked
    // An absolute path ignores dirfd, as the system call does; a relative one under AT_FDCWD is
    // completed by absolutePath itself.
    const std::string absolute = fuzz::absolutePath(
        dirfd == AT_FDCWD || path[0] == '/' ? std::string(path) : directoryOf(dirfd) + "/" + path);
    fuzz::check(allowed(absolute), std::string("write outside the allowed places: ") + what + " " + absolute);
    watching = true;
}

// Read-only is the absence of these bits; O_CREAT and O_TRUNC count even without write access, as
// they can change the disk by themselves.
bool writes(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0; }

bool writesMode(const char* mode) {
    for (const char* m = mode; m && *m; ++m)
        if (*m == 'w' || *m == 'a' || *m == '+') return true;
    return false;
}

template <typename F>
F real(const char* name) {
    // RTLD_NEXT searches past this program's own definitions; a plain lookup could find the hook
    // itself and recurse without end.
    void* f = dlsym(RTLD_NEXT, name);
    fuzz::check(f != nullptr, std::string("no real ") + name);
    return reinterpret_cast<F>(f);
}

int modeArg(int flags, va_list args) {
    // The third argument is there only with these flags, and reading it otherwise is undefined.
    // O_TMPFILE is made of several bits and shares one with O_DIRECTORY, hence the comparison with
    // the whole value.
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, int) : 0;
}

}  // namespace

namespace fuzz {

void watchWrites(std::vector<std::string> allowed) {
    // Replaces the former list, and does so before the flag goes up.
    allowedPaths = std::move(allowed);
    watching = true;
}

// Must come before the next writeInput: the HW1 and SGA targets allow only the debug file, so
// writing the input itself would abort.
void stopWatching() { watching = false; }

}  // namespace fuzz

extern "C" {

// The pattern of all hooks: the path is checked before the real call, so a forbidden write aborts
// with the disk untouched; the real function is looked up once, at the first call, and kept.
int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int mode = modeArg(flags, args);
    va_end(args);
    if (writes(flags)) checkPath(path, "open");
    static auto f = real<int (*)(const char*, int, ...)>("open");
    return f(path, flags, mode);
}

// Code built for large files calls this name instead, so it needs a hook of its own.
int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int mode = modeArg(flags, args);
    va_end(args);
    if (writes(flags)) checkPath(path, "open64");
    static auto f = real<int (*)(const char*, int, ...)>("open64");
    return f(path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int mode = modeArg(flags, args);
    va_end(args);
    if (writes(flags)) checkPath(path, "openat", dirfd);
    static auto f = real<int (*)(int, const char*, int, ...)>("openat");
    return f(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int mode = modeArg(flags, args);
    va_end(args);
    if (writes(flags)) checkPath(path, "openat64", dirfd);
    static auto f = real<int (*)(int, const char*, int, ...)>("openat64");
    return f(dirfd, path, flags, mode);
}

int creat(const char* path, mode_t mode) {
    checkPath(path, "creat");
    static auto f = real<int (*)(const char*, mode_t)>("creat");
    return f(path, mode);
}

// Needed beside open, as the C library's fopen does not go through the hooked name.
FILE* fopen(const char* path, const char* mode) {
    if (writesMode(mode)) checkPath(path, "fopen");
    static auto f = real<FILE* (*)(const char*, const char*)>("fopen");
    return f(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
    if (writesMode(mode)) checkPath(path, "fopen64");
    static auto f = real<FILE* (*)(const char*, const char*)>("fopen64");
    return f(path, mode);
}

// noexcept matches the C library's declaration; a differing one would not compile.
int mkdir(const char* path, mode_t mode) noexcept {
    checkPath(path, "mkdir");
    static auto f = real<int (*)(const char*, mode_t)>("mkdir");
    return f(path, mode);
}

int mkdirat(int dirfd, const char* path, mode_t mode) noexcept {
    checkPath(path, "mkdirat", dirfd);
    static auto f = real<int (*)(int, const char*, mode_t)>("mkdirat");
    return f(dirfd, path, mode);
}

int rename(const char* from, const char* to) noexcept {
    // The old name vanishes, so it counts as a write just like the new one.
    checkPath(from, "rename from");
    checkPath(to, "rename to");
    static auto f = real<int (*)(const char*, const char*)>("rename");
    return f(from, to);
}

int renameat(int fromfd, const char* from, int tofd, const char* to) noexcept {
    checkPath(from, "renameat from", fromfd);
    checkPath(to, "renameat to", tofd);
    static auto f = real<int (*)(int, const char*, int, const char*)>("renameat");
    return f(fromfd, from, tofd, to);
}

int renameat2(int fromfd, const char* from, int tofd, const char* to, unsigned int flags) noexcept {
    checkPath(from, "renameat2 from", fromfd);
    checkPath(to, "renameat2 to", tofd);
    static auto f = real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    return f(fromfd, from, tofd, to, flags);
}

int unlink(const char* path) noexcept {
    checkPath(path, "unlink");
    static auto f = real<int (*)(const char*)>("unlink");
    return f(path);
}

// The flags are not looked at: with or without AT_REMOVEDIR the call deletes.
int unlinkat(int dirfd, const char* path, int flags) noexcept {
    checkPath(path, "unlinkat", dirfd);
    static auto f = real<int (*)(int, const char*, int)>("unlinkat");
    return f(dirfd, path, flags);
}

int remove(const char* path) noexcept {
    checkPath(path, "remove");
    static auto f = real<int (*)(const char*)>("remove");
    return f(path);
}

int rmdir(const char* path) noexcept {
    checkPath(path, "rmdir");
    static auto f = real<int (*)(const char*)>("rmdir");
    return f(path);
}

}  // extern "C"
