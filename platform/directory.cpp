/*
 * Opens directories and steps down from them one checked name at a time, refusing links on the
 * way. open starts from a path the caller names; child validates a single name, optionally creates
 * it, and returns a new Directory. Copies share one Impl, so on POSIX the descriptor stays open
 * until the last copy is gone. The stored path grows with each step: the Windows code resolves
 * names through it, while the POSIX code uses it for messages and resolves from the parent's
 * descriptor.
 */
#include "directory.h"

#include <cerrno>
#include <cstring>

#include "fs_internal.h"
#include "fs.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

// Avoids a doubled separator: "/" and "a" give "/a", and an empty dir gives the name alone.
std::string joined(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == kPathSeparator || dir.back() == '/') return dir + name;
    return dir + kPathSeparator + name;
}

void checkName(const std::string& dir, const std::string& name) {
    // A slash would span several levels, ".." would climb out, and a zero byte would cut the name
    // short at c_str().
    if (name.empty() || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos || (kPathSeparator == '\\' && name.find('\\') != std::string::npos))
        throw IoError(joined(dir, name), "not a name of one directory level");
}

}  // namespace

const std::string& Directory::path() const {
    // Static, so that a reference can be returned even when there is no directory.
    static const std::string none;
    return impl_ ? impl_->Path : none;
}

std::string Directory::pathOf(const std::string& name) const { return joined(path(), name); }

#ifdef _WIN32

Directory Directory::open(const std::string& path) {
    const std::string p = path.empty() ? std::string(".") : path;
    const DWORD a = GetFileAttributesA(p.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) throw IoError(p, systemErrorText(GetLastError()));
    if (!(a & FILE_ATTRIBUTE_DIRECTORY)) throw IoError(p, "not a directory");
    auto impl = std::make_shared<Impl>();
    impl->Path = p;
    return Directory(std::move(impl));
}

Directory Directory::child(const std::string& name, bool create, bool* created) const {
    // Set before anything can throw, so the caller's flag is defined on failure too.
    if (created) *created = false;
    checkName(path(), name);
    const std::string p = pathOf(name);
    DWORD a = GetFileAttributesA(p.c_str());
    if (a == INVALID_FILE_ATTRIBUTES && create) {
        if (CreateDirectoryA(p.c_str(), nullptr)) {
            if (created) *created = true;
        } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
            throw IoError(p, "cannot create directory: " + systemErrorText(GetLastError()));
        }
        a = GetFileAttributesA(p.c_str());
    }
    if (a == INVALID_FILE_ATTRIBUTES) throw IoError(p, systemErrorText(GetLastError()));
    // Tested before the directory bit, because a junction carries both attributes.
    if (a & FILE_ATTRIBUTE_REPARSE_POINT) throw LinkError(p, "it is a link");
    if (!(a & FILE_ATTRIBUTE_DIRECTORY)) throw IoError(p, "cannot create directory: a file of that name exists");
    return open(p);
}

#else

Directory::Impl::~Impl() {
    if (Fd >= 0) ::close(Fd);
}

namespace {

// Takes over fd: the Impl closes it when its last owner goes.
std::shared_ptr<Directory::Impl> wrap(int fd, std::string path) {
    auto impl = std::make_shared<Directory::Impl>();
    impl->Fd = fd;
    impl->Path = std::move(path);
    return impl;
}

// O_DIRECTORY makes opening anything else fail, and O_CLOEXEC keeps the descriptor out of programs
// started later.
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

}  // namespace

Directory Directory::open(const std::string& path) {
    const std::string p = path.empty() ? std::string(".") : path;
    const int fd = ::open(p.c_str(), kDirectoryFlags);
    if (fd < 0) throw IoError(p, std::strerror(errno));
    return Directory(wrap(fd, p));
}

Directory Directory::child(const std::string& name, bool create, bool* created) const {
    if (created) *created = false;
    checkName(path(), name);
    // Needs a valid Directory, since impl_ is dereferenced here.
    const int parent = impl_->Fd;
    int fd = ::openat(parent, name.c_str(), kDirectoryFlags | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT && create) {
        // The mode is narrowed by the process's umask. EEXIST is accepted because another process
        // may have created the name meanwhile; the second openat decides whether it is usable.
        if (::mkdirat(parent, name.c_str(), 0777) == 0) {
            if (created) *created = true;
        } else if (errno != EEXIST) {
            throw IoError(pathOf(name), std::string("cannot create directory: ") + std::strerror(errno));
        }
        fd = ::openat(parent, name.c_str(), kDirectoryFlags | O_NOFOLLOW);
    }
    if (fd < 0) {
        // Saved because fstatat may overwrite errno. The entry is then examined without following
        // it, only to pick the right error: openat's own code does not reliably distinguish a link
        // from a plain file.
        const int err = errno;
        struct stat st;
        if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(st.st_mode)) throw LinkError(pathOf(name), "it is a link");
            if (!S_ISDIR(st.st_mode))
                throw IoError(pathOf(name), create ? "cannot create directory: a file of that name exists"
                                                   : "not a directory");
        }
        throw IoError(pathOf(name), std::strerror(err));
    }
    return Directory(wrap(fd, pathOf(name)));
}

#endif

}  // namespace platform
