#include "whole_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "errors.h"
#include "fs.h"

#ifdef _WIN32
#include <process.h>
#define TARROCK_GETPID _getpid
#else
#include <unistd.h>
#define TARROCK_GETPID getpid
#endif

namespace platform {

namespace {

std::atomic<unsigned> temporaryCounter{0};

// The directory part of path including its last separator ("" for a bare name).
std::string directoryOf(const std::string& path) {
    std::size_t cut = path.find_last_of(kPathSeparator == '/' ? "/" : "\\/");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// Creates a temporary file beside path that did not exist before.
std::FILE* createTemporary(const std::string& path, std::string& temporary) {
    const std::string dir = directoryOf(path);
    for (int attempt = 0;; ++attempt) {
        temporary = dir + ".tarrock-" + std::to_string(TARROCK_GETPID()) + "-" +
                    std::to_string(temporaryCounter.fetch_add(1)) + ".tmp";
        if (std::FILE* f = std::fopen(temporary.c_str(), "wbx")) return f;
        const int err = errno;
        if (err != EEXIST || attempt > 1000) throw IoError(path, std::strerror(err));
    }
}

}  // namespace

void writeFileReplacing(const std::string& path, const void* data, std::size_t n) {
    std::string temporary;
    std::FILE* f = createTemporary(path, temporary);
    std::setvbuf(f, nullptr, _IONBF, 0);  // one large write goes straight to the file
    bool ok = n == 0 || std::fwrite(data, 1, n, f) == n;
    int err = ok ? 0 : (errno ? errno : EIO);
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        err = errno ? errno : EIO;
    }
    if (!ok) {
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
