/*
 * Writes bytes to a newly created temporary file and moves it over the target only when the caller
 * commits. The constructor sets fd_ and temp_ together; write and size work through fd_, and
 * commit clears it, so after a commit, even a successful one, both report failure. The destructor
 * tests fd_ and committed_ separately, to close and to remove whatever is left.
 */
#include "script_output.h"

#include <cerrno>
#include <cstdio>
#include <random>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace corvane {
namespace {

std::string randomLetters(std::mt19937_64& rng) {
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string s;
    // sizeof counts the closing NUL, so the modulus is 37 - 1 and the indexes run from 0 to 35.
    for (int i = 0; i < 8; ++i) s += kAlphabet[rng() % (sizeof kAlphabet - 1)];
    return s;
}

#ifdef _WIN32
int openNew(const std::string& path) { return _open(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE); }
int closeFd(int fd) { return _close(fd); }
#else
int openNew(const std::string& path) { return open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0666); }
int closeFd(int fd) { return close(fd); }
#endif

}  // namespace

ScriptOutput::ScriptOutput(std::string target) : target_(std::move(target)) {
    std::random_device rd;
    std::mt19937_64 rng((static_cast<std::uint64_t>(rd()) << 32) ^ rd());
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        std::string candidate = target_ + ".tmp" + randomLetters(rng);
        int fd = openNew(candidate);
        if (fd >= 0) {
            fd_ = fd;
            temp_ = candidate;
        } else if (errno != EEXIST) {
            // Only a name already taken leads to another try; other errors end the loop with fd_
            // at -1 and temp_ empty.
            break;
        }
    }
}

ScriptOutput::~ScriptOutput() {
    if (fd_ >= 0) closeFd(fd_);
    if (!committed_ && !temp_.empty()) std::remove(temp_.c_str());
}

bool ScriptOutput::write(std::string_view bytes) {
    if (fd_ < 0) return false;
    while (!bytes.empty()) {
#ifdef _WIN32
        int n = _write(fd_, bytes.data(), static_cast<unsigned>(bytes.size()));
#else
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
#endif
        // Zero counts as failure too, else the loop could spin without progress; a short write
        // goes round again with the rest.
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::int64_t ScriptOutput::size() const {
    if (fd_ < 0) return -1;
#ifdef _WIN32
    struct _stat64 st;
    if (_fstat64(fd_, &st) != 0) return -1;
#else
    struct stat st;
    if (fstat(fd_, &st) != 0) return -1;
#endif
    return static_cast<std::int64_t>(st.st_size);
}

bool ScriptOutput::commit() {
    if (fd_ < 0 || committed_) return false;
    int fd = fd_;
    // Cleared before the close, so that the destructor cannot close the descriptor a second time
    // when a step below fails.
    fd_ = -1;
    if (closeFd(fd) != 0) return false;
#ifdef _WIN32
    if (!MoveFileExA(temp_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING)) return false;
#else
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) return false;
#endif
    committed_ = true;
    return true;
}

}  // namespace corvane
