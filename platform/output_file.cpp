/*
 * Gathers an output in a temporary file and moves it to its real name only when it is closed. A
 * constructor checks the name, then create() sweeps leftovers of dead processes and makes the
 * temporary file. Small writes collect in a buffer; reading back and overwriting flush it first.
 * close() flushes, sets the time, closes the handle and renames, in that order, while the
 * destructor discards what was not closed. The system calls sit in two sets of helpers with the
 * same names, one for Windows and one for POSIX, so the class needs no conditional compilation.
 */
#include "output_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <utility>

#include "fs_internal.h"
#include "errors.h"
#include "fs.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

constexpr std::size_t kBufferSize = 1 << 20;
constexpr std::size_t kDirectWrite = 1 << 16;  // writes this large skip the buffer
// This also keeps the count within the 32-bit DWORD that WriteFile and ReadFile take.
constexpr std::size_t kMaxChunk = 1 << 30;     // one system call writes at most this
constexpr std::string_view kTemporaryPrefix = ".tarrock-";
constexpr std::string_view kTemporarySuffix = ".tmp";

#ifdef _WIN32
using ProcessId = unsigned long;
ProcessId currentProcess() { return GetCurrentProcessId(); }
#else
using ProcessId = long;
// 0 means not looked up yet. Two threads may both look it up, but they store the same value, so
// relaxed order is enough.
std::atomic<ProcessId> cachedProcess{0};

ProcessId currentProcess() {
    ProcessId pid = cachedProcess.load(std::memory_order_relaxed);
    if (pid == 0) {
        // A forked child has an id of its own: it looks again.
        static const int registered = ::pthread_atfork(nullptr, nullptr, [] { cachedProcess.store(0); });
        (void)registered;
        pid = static_cast<ProcessId>(::getpid());
        cachedProcess.store(pid, std::memory_order_relaxed);
    }
    return pid;
}
#endif

// The SplitMix64 step. Each operation is reversible, so different inputs give different 64-bit
// results, and neighbouring counter values give results that look unrelated.
std::uint64_t mixBits(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Drawn once per process. A child forked after the first call inherits both seed and counter, so
// only the process id keeps its names apart from the parent's; that is why currentProcess() must
// look again after a fork.
std::uint64_t processSeed() {
    static const std::uint64_t seed = [] {
        std::random_device rd;
        return (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
    }();
    return seed;
}

std::atomic<std::uint64_t> temporaryCounter{0};

// A name no other process uses: ".tarrock-PID-N-R.tmp".
std::string temporaryName() {
    // The atomic increment gives each call its own number, so two threads of this process cannot
    // get the same name.
    const std::uint64_t n = temporaryCounter.fetch_add(1);
    char random[17];
    std::snprintf(random, sizeof random, "%08llx",
                  static_cast<unsigned long long>(mixBits(processSeed() ^ n) & 0xFFFFFFFFull));
    return std::string(kTemporaryPrefix) + std::to_string(currentProcess()) + "-" + std::to_string(n) + "-" +
           random + std::string(kTemporarySuffix);
}

// The process that wrote a temporary file of our naming, or 0 for any other name.
ProcessId writerOf(std::string_view name) {
    // The match is strict because sweepOnce() deletes files on the strength of it.
    // ".tarrock-4711-3-00ab12cd.tmp" is cut to "4711-3-00ab12cd" and gives 4711;
    // ".tarrock-4711-3.tmp" gives 0, since no '-' follows the counter.
    if (name.size() <= kTemporaryPrefix.size() + kTemporarySuffix.size() ||
        name.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix ||
        name.substr(name.size() - kTemporarySuffix.size()) != kTemporarySuffix)
        return 0;
    name = name.substr(kTemporaryPrefix.size(), name.size() - kTemporaryPrefix.size() - kTemporarySuffix.size());
    auto digits = [&](auto accept) {
        std::size_t i = 0;
        while (i < name.size() && accept(name[i])) ++i;
        return i;
    };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    const std::size_t pidLength = digits(isDigit);
    if (pidLength == 0 || pidLength > 10 || pidLength >= name.size() || name[pidLength] != '-') return 0;
    ProcessId pid = 0;
    for (std::size_t i = 0; i < pidLength; ++i) pid = pid * 10 + static_cast<ProcessId>(name[i] - '0');
    std::string_view rest = name.substr(pidLength + 1);
    const std::size_t counterLength = [&] {
        std::size_t i = 0;
        while (i < rest.size() && isDigit(rest[i])) ++i;
        return i;
    }();
    if (counterLength == 0 || counterLength >= rest.size() || rest[counterLength] != '-') return 0;
    rest = rest.substr(counterLength + 1);
    if (rest.empty()) return 0;
    for (char c : rest)
        if (!isHex(c)) return 0;
    return pid;
}

// Doubt counts as running: a wrong "no" would let the sweep delete a file that is still being
// written.
bool processRuns(ProcessId pid) {
    if (pid == currentProcess()) return true;
#ifdef _WIN32
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!h) return GetLastError() != ERROR_INVALID_PARAMETER;  // denied: it runs
    DWORD code = 0;
    // A process that has ended can still be opened while someone holds a handle to it, so a
    // successful OpenProcess is not enough and the exit code decides.
    const bool runs = !GetExitCodeProcess(h, &code) || code == STILL_ACTIVE;
    CloseHandle(h);
    return runs;
#else
    // Signal 0 delivers nothing and only tests the id. EPERM means that the process exists but may
    // not be signalled, so only ESRCH counts as gone.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
#endif
}

std::mutex sweptMutex;
constexpr std::size_t kSweptKept = 1 << 14;  // directories remembered as swept

#ifdef _WIN32

HANDLE asHandle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

// Splits a position into the two 32-bit halves Windows takes: 5368709120 (5 GiB) becomes
// OffsetHigh 1 and Offset 1073741824.
OVERLAPPED at(std::int64_t pos) {
    OVERLAPPED o = {};
    o.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(pos) & 0xFFFFFFFFu);
    o.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(pos) >> 32);
    return o;
}

bool isDirectoryAt(const Directory& dir, const std::string& name) {
    const DWORD a = GetFileAttributesA(dir.pathOf(name).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) && !(a & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A new file, never one that exists (CREATE_NEW); -1 with exists or error set.
std::intptr_t createNewAt(const Directory& dir, const std::string& name, bool& exists, std::string& error) {
    // Others may open the file for reading but not for writing or deleting while this handle is
    // open, so the handle must be closed before the file is renamed or removed.
    HANDLE h = CreateFileA(dir.pathOf(name).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) return reinterpret_cast<std::intptr_t>(h);
    const DWORD e = GetLastError();
    exists = e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS;
    error = systemErrorText(e);
    return -1;
}

// Writes all n bytes or throws. Each round moves pointer, remainder and position on by what was
// really written; 2.5 GiB takes at least three rounds, of 1, 1 and 0.5 GiB.
void writeAllAt(std::intptr_t handle, const std::string& path, std::int64_t pos, const char* p, std::size_t n) {
    while (n > 0) {
        OVERLAPPED o = at(pos);
        DWORD wrote = 0;
        const DWORD chunk = static_cast<DWORD>(n > kMaxChunk ? kMaxChunk : n);
        if (!WriteFile(asHandle(handle), p, chunk, &wrote, &o) || wrote == 0)
            throw IoError(path, systemErrorText(GetLastError()));
        p += wrote;
        n -= wrote;
        pos += wrote;
    }
}

std::size_t readSomeOf(std::intptr_t handle, const std::string& path, std::int64_t pos, void* dst, std::size_t n) {
    OVERLAPPED o = at(pos);
    DWORD got = 0;
    if (!ReadFile(asHandle(handle), dst, static_cast<DWORD>(n), &got, &o)) {
        const DWORD e = GetLastError();
        // With an explicit offset, a read at or past the end fails with this code instead of
        // succeeding with 0 bytes.
        if (e == ERROR_HANDLE_EOF) return 0;
        throw IoError(path, systemErrorText(e));
    }
    return got;
}

// An empty string means success, here and in the other helpers that return text. Returning the
// error instead of throwing lets close() finish its cleanup first and discard() ignore it.
std::string closeHandle(std::intptr_t handle) {
    return CloseHandle(asHandle(handle)) ? std::string() : systemErrorText(GetLastError());
}

std::string setModificationTimeOf(std::intptr_t handle, std::int64_t secondsSince1970) {
    // Second 0 of 1970 becomes 116444736000000000 ticks, which the next lines split into two
    // 32-bit halves.
    const auto ticks = static_cast<std::uint64_t>((secondsSince1970 + kFileTimeEpochOffset) * kFileTimeTicksPerSecond);
    FILETIME written;
    written.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
    written.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return SetFileTime(asHandle(handle), nullptr, nullptr, &written) ? std::string() : systemErrorText(GetLastError());
}

std::string renameOver(const Directory& dir, const std::string& from, const std::string& to) {
    if (MoveFileExA(dir.pathOf(from).c_str(), dir.pathOf(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return {};
    return systemErrorText(GetLastError());
}

void removeAt(const Directory& dir, const std::string& name) { DeleteFileA(dir.pathOf(name).c_str()); }

// Removes the stale temporary files of dir, once per directory and process.
void sweepOnce(const Directory& dir) {
    // The flag spares Directory objects sharing this Impl a second look. The set below catches
    // other objects that lead to the same directory.
    if (dir.impl().Swept.exchange(true)) return;
    char full[MAX_PATH * 2];
    DWORD n = GetFullPathNameA(dir.path().c_str(), sizeof full, full, nullptr);
    std::string key = n > 0 && n < sizeof full ? std::string(full, n) : dir.path();
    // Folding ASCII letters gives most spellings of one directory the same key. A spelling that
    // still differs only costs another listing.
    for (char& c : key) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    {
        static std::set<std::string> swept;
        std::lock_guard<std::mutex> lock(sweptMutex);
        if (swept.size() > kSweptKept) swept.clear();  // a directory looked at again costs a listing
        if (!swept.insert(key).second) return;
    }
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA(dir.pathOf(".tarrock-*.tmp").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        // The wildcard lets anything stand between prefix and suffix, so the name is parsed in
        // full before its process is looked up.
        const ProcessId pid = writerOf(found.cFileName);
        if (pid != 0 && !processRuns(pid)) DeleteFileA(dir.pathOf(found.cFileName).c_str());
    } while (FindNextFileA(h, &found));
    FindClose(h);
}

#else

void sweepOnce(const Directory& dir) {
    if (dir.impl().Swept.exchange(true)) return;
    const int dirFd = dir.impl().Fd;
    struct stat st;
    // Sweeping is a side job: when it fails at any step, it gives up silently and the output goes
    // on.
    if (::fstat(dirFd, &st) != 0) return;
    {
        // Device and inode identify the directory whatever path or link led to it.
        static std::set<std::pair<dev_t, ino_t>> swept;
        std::lock_guard<std::mutex> lock(sweptMutex);
        if (swept.size() > kSweptKept) swept.clear();  // a directory looked at again costs a listing
        if (!swept.insert({st.st_dev, st.st_ino}).second) return;
    }
    // The listing needs a descriptor of its own, because closedir() closes it while dirFd must
    // stay open for the Directory. Opening "." also gives it a separate read position, which a
    // duplicated descriptor would share.
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return;
    DIR* listing = ::fdopendir(listFd);
    if (!listing) {
        ::close(listFd);
        return;
    }
    const uid_t me = ::geteuid();
    while (const struct dirent* e = ::readdir(listing)) {
        const ProcessId pid = writerOf(e->d_name);
        if (pid == 0 || processRuns(pid)) continue;
        struct stat fst;
        // The entry itself is examined, not what a link points to, and only this user's regular
        // files go.
        if (::fstatat(dirFd, e->d_name, &fst, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(fst.st_mode) && fst.st_uid == me)
            ::unlinkat(dirFd, e->d_name, 0);
    }
    ::closedir(listing);
}

bool isDirectoryAt(const Directory& dir, const std::string& name) {
    struct stat st;
    // A link to a directory does not count as one, since renaming over it replaces the link
    // itself.
    return ::fstatat(dir.impl().Fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

// A new file, never one that exists or a link (O_EXCL); -1 with exists or error set.
std::intptr_t createNewAt(const Directory& dir, const std::string& name, bool& exists, std::string& error) {
    // The file is opened for reading too because readSomeAt() reads it back. The process's umask
    // narrows the 0666.
    const int fd = ::openat(dir.impl().Fd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    exists = errno == EEXIST;
    error = std::strerror(errno);
    return -1;
}

void writeAllAt(std::intptr_t handle, const std::string& path, std::int64_t pos, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t wrote = ::pwrite(static_cast<int>(handle), p, n > kMaxChunk ? kMaxChunk : n, static_cast<off_t>(pos));
        // A signal came before anything was written, so the same bytes are tried again.
        if (wrote < 0 && errno == EINTR) continue;
        // A result of 0 sets no errno. It is reported as a full disk, as trying again could loop
        // forever.
        if (wrote <= 0) throw IoError(path, std::strerror(wrote < 0 ? errno : ENOSPC));
        p += wrote;
        n -= static_cast<std::size_t>(wrote);
        pos += wrote;
    }
}

std::size_t readSomeOf(std::intptr_t handle, const std::string& path, std::int64_t pos, void* dst, std::size_t n) {
    for (;;) {
        const ssize_t got = ::pread(static_cast<int>(handle), dst, n, static_cast<off_t>(pos));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw IoError(path, std::strerror(errno));
        return static_cast<std::size_t>(got);
    }
}

std::string closeHandle(std::intptr_t handle) {
    return ::close(static_cast<int>(handle)) == 0 ? std::string() : std::strerror(errno);
}

std::string setModificationTimeOf(std::intptr_t handle, std::int64_t secondsSince1970) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;  // the access time stays
    times[1].tv_sec = static_cast<time_t>(secondsSince1970);
    times[1].tv_nsec = 0;
    return ::futimens(static_cast<int>(handle), times) == 0 ? std::string() : std::strerror(errno);
}

std::string renameOver(const Directory& dir, const std::string& from, const std::string& to) {
    const int fd = dir.impl().Fd;
    return ::renameat(fd, from.c_str(), fd, to.c_str()) == 0 ? std::string() : std::strerror(errno);
}

void removeAt(const Directory& dir, const std::string& name) { ::unlinkat(dir.impl().Fd, name.c_str(), 0); }

#endif

// The directory part of path and its last component.
std::pair<std::string, std::string> splitPath(const std::string& path) {
    // "out/a.txt" gives "out" and "a.txt", "a.txt" gives "." and "a.txt", and "/a.txt" keeps the
    // root as "/". "out/" gives an empty name, which the constructor refuses.
    const std::size_t cut = path.find_last_of(kPathSeparator == '/' ? "/" : "\\/");
    if (cut == std::string::npos) return {".", path};
    return {cut == 0 ? path.substr(0, 1) : path.substr(0, cut), path.substr(cut + 1)};
}

}  // namespace

OutputFile::OutputFile(const std::string& path) : path_(path) {
    auto [dir, name] = splitPath(path);
    if (name.empty() || name == "." || name == "..") throw IoError(path, "names no file");
    dir_ = Directory::open(dir);
    name_ = std::move(name);
    create();
}

OutputFile::OutputFile(const Directory& dir, const std::string& name)
    : dir_(dir), name_(name), path_(dir.pathOf(name)) {
    // A separator in the name would lead out of dir, so one component is all that is accepted.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        (kPathSeparator == '\\' && name.find('\\') != std::string::npos))
        throw IoError(path_, "names no file");
    create();
}

OutputFile::~OutputFile() { discard(); }

// Throws only while no temporary file exists: a constructor that throws runs no destructor, so
// nothing would remove the file.
void OutputFile::create() {
    // Found out here, before any data is written, rather than by a failing rename in close().
    if (isDirectoryAt(dir_, name_)) throw IoError(path_, "is a directory");
    sweepOnce(dir_);
    for (int attempt = 0;; ++attempt) {
        temporary_ = temporaryName();
        bool exists = false;
        std::string error;
        handle_ = createNewAt(dir_, temporary_, exists, error);
        if (handle_ >= 0) return;
        // A taken name is tried again with the next counter value, up to 102 tries in all
        // (attempts 0 to 101). Any other error ends the loop at once.
        if (!exists || attempt > 100) {
            temporary_.clear();
            throw IoError(path_, error);
        }
    }
}

void OutputFile::flush() {
    if (buffered_ == 0) return;
    const std::size_t n = buffered_;
    buffered_ = 0;
    // size_ already counts the buffered bytes, so they belong just before it: with size_ 1000 and
    // 200 bytes buffered, they go to position 800.
    writeAllAt(handle_, path_, size_ - static_cast<std::int64_t>(n), buffer_.get(), n);
}

void OutputFile::writeAt(std::int64_t pos, const void* data, std::size_t n) {
    if (!isOpen()) throw IoError(path_, "file is closed");
    if (pos < 0 || pos + static_cast<std::int64_t>(n) > size_) throw IoError(path_, "write past what was written");
    // The range may still lie in the buffer, and flushing that later would overwrite the new bytes
    // with the old ones.
    flush();
    writeAllAt(handle_, path_, pos, static_cast<const char*>(data), n);
}

std::size_t OutputFile::readSomeAt(std::int64_t pos, void* dst, std::size_t n) {
    if (!isOpen()) throw IoError(path_, "file is closed");
    // Buffered bytes must reach the file before they can be read from it.
    flush();
    if (n == 0 || pos >= size_) return 0;
    return readSomeOf(handle_, path_, pos, dst, n > kMaxChunk ? kMaxChunk : n);
}

void OutputFile::close() {
    if (!isOpen()) return;
    try {
        flush();
    } catch (const IoError&) {
        discard();
        throw;
    }
    const std::intptr_t handle = handle_;
    // From here on the file counts as closed, whatever fails below, so discard() cannot close the
    // handle a second time.
    handle_ = -1;
    std::string error;
    // Set after the flush, because a later write would change the time again.
    if (modificationTime_) {
        error = setModificationTimeOf(handle, *modificationTime_);
        if (!error.empty()) error = "cannot set its modification time: " + error;
    }
    // The handle is closed even when setting the time failed; the first error is the one reported.
    const std::string closed = closeHandle(handle);
    if (error.empty() && !closed.empty()) error = "cannot replace: " + closed;
    // The target is touched only if all went well so far. On any error the temporary file goes and
    // the target keeps its content.
    if (error.empty()) {
        const std::string renamed = renameOver(dir_, temporary_, name_);
        if (!renamed.empty()) error = "cannot replace: " + renamed;
    }
    if (!error.empty()) {
        removeAt(dir_, temporary_);
        temporary_.clear();
        throw IoError(path_, error);
    }
    temporary_.clear();
}

// Runs from the destructor, so errors are dropped. The handle is closed before the removal, since
// Windows refuses to delete the file while it is open this way. A second call finds nothing to do.
void OutputFile::discard() noexcept {
    if (isOpen()) {
        closeHandle(handle_);
        handle_ = -1;
    }
    if (!temporary_.empty()) {
        removeAt(dir_, temporary_);
        temporary_.clear();
    }
    buffered_ = 0;
}

void OutputFile::write(const void* data, std::size_t n) {
    if (!isOpen()) throw IoError(path_, "file is closed");
    if (n == 0) return;
    const char* p = static_cast<const char*>(data);
    // After this, n fits the buffer or goes directly to the file. With 1000000 bytes buffered,
    // 100000 more exceed 1048576, so the buffer is flushed and the new bytes skip it. With 10
    // bytes buffered, the same 100000 are copied behind them, which keeps the order.
    if (buffered_ + n > kBufferSize) flush();
    // A large write, or the first (often the only one, of a whole file), goes straight
    // to the file.
    if (buffered_ == 0 && (n >= kDirectWrite || size_ == 0)) {
        writeAllAt(handle_, path_, size_, p, n);
        size_ += static_cast<std::int64_t>(n);
        return;
    }
    if (!buffer_) buffer_.reset(new char[kBufferSize]);
    std::memcpy(buffer_.get() + buffered_, p, n);
    buffered_ += n;
    size_ += static_cast<std::int64_t>(n);
}

// If this is the first output, a line "abc" goes straight to the file and its CR LF waits in the
// buffer.
void OutputFile::writeLine(std::string_view line) {
    write(line);
    write("\r\n", 2);
}

// The explicit close() is what replaces the target; if write() or close() throws, the destructor
// clears up. With n of 0 the target becomes an empty file.
void writeFileReplacing(const std::string& path, const void* data, std::size_t n) {
    OutputFile out(path);
    out.write(data, n);
    out.close();
}

void writeFileReplacing(const Directory& dir, const std::string& name, const void* data, std::size_t n) {
    OutputFile out(dir, name);
    out.write(data, n);
    out.close();
}

}  // namespace platform
