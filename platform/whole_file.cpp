/*
 * Replaces a file's content by writing everything to a new temporary file in the same directory
 * and then handing both names to replaceFile. A failure while writing, closing or replacing
 * removes the temporary file and reaches the caller as an IoError. Small wrappers hide the
 * differences between the Windows and POSIX calls.
 */
#include "whole_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "errors.h"
#include "fs.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

#ifdef _WIN32
int openExclusive(const char* path) { return _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE); }
// Each call is capped at 1 GiB so the count fits the Windows parameter and return types;
// writeFileReplacing loops over the rest.
long long writeSome(int fd, const char* p, std::size_t n) {
    return _write(fd, p, static_cast<unsigned>(n > (1u << 30) ? (1u << 30) : n));
}
int closeFile(int fd) { return _close(fd); }
int processId() { return _getpid(); }
#else
int openExclusive(const char* path) { return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }
long long writeSome(int fd, const char* p, std::size_t n) { return ::write(fd, p, n > (1u << 30) ? (1u << 30) : n); }
int closeFile(int fd) { return ::close(fd); }
int processId() { return static_cast<int>(::getpid()); }
#endif

// Together with the process id this gives threads and processes different temporary names.
std::atomic<unsigned> temporaryCounter{0};

// The directory part of path including its last separator ("" for a bare name).
std::string directoryOf(const std::string& path) {
    std::size_t cut = path.find_last_of(kPathSeparator == '/' ? "/" : "\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// Creates a temporary file beside path that did not exist before; returns its handle.
int createTemporary(const std::string& path, std::string& temporary) {
    const std::string dir = directoryOf(path);
    for (int attempt = 0;; ++attempt) {
        temporary = dir + ".tarrock-" + std::to_string(processId()) + "-" +
                    std::to_string(temporaryCounter.fetch_add(1)) + ".tmp";
        const int fd = openExclusive(temporary.c_str());
        if (fd >= 0) return fd;
        const int err = errno;
        // Only a name already taken is worth another try, with the next counter value; after 1002
        // failed attempts the error is thrown.
        if (err != EEXIST || attempt > 1000) throw IoError(path, std::strerror(err));
    }
}

}  // namespace

void writeFileReplacing(const std::string& path, const void* data, std::size_t n) {
    std::string temporary;
    const int fd = createTemporary(path, temporary);
    const char* p = static_cast<const char*>(data);
    int err = 0;
    while (n > 0) {
        const long long wrote = writeSome(fd, p, n);
        // An interrupted write stored nothing, so it is repeated from the same position.
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            // A write of zero bytes sets no errno, so it is reported as a full disk instead of
            // looping forever.
            err = wrote < 0 ? errno : ENOSPC;
            break;
        }
        p += wrote;
        n -= static_cast<std::size_t>(wrote);
    }
    // Closing can report a delayed write error, but an earlier error is kept as the cause.
    if (closeFile(fd) != 0 && err == 0) err = errno ? errno : EIO;
    if (err != 0) {
        std::remove(temporary.c_str());
        throw IoError(path, std::strerror(err));
    }
    try {
        replaceFile(temporary, path);
    } catch (const IoError&) {
        std::remove(temporary.c_str());
        throw;
    }
}

}  // namespace platform
