/*
 * Wraps the system's file operations in functions that take native byte paths and throw IoError
 * with a readable reason. Separate Windows and POSIX halves offer the same functions, while the
 * existence tests answer false instead of throwing. InputFile opens one regular file, records its
 * size, and serves reads at given offsets through a buffered stream whose position it tracks to
 * avoid needless seeks. Because of that shared position, reads on one object must not overlap
 * between threads.
 */
#include "fs.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "errors.h"
#include "fs_internal.h"

namespace platform {
namespace fsys = std::filesystem;

namespace {

// Takes the error number as an argument so that callers can save errno before cleaning up.
[[noreturn]] void throwErrno(const std::string& path, int err) {
    throw IoError(path, std::strerror(err));
}

#ifdef _WIN32
// The attributes of path, or INVALID_FILE_ATTRIBUTES when there is nothing there.
DWORD attributesOf(const std::string& path) { return GetFileAttributesA(path.c_str()); }
#endif

bool seekTo(std::FILE* f, std::int64_t pos) {
#ifdef _WIN32
    return _fseeki64(f, pos, SEEK_SET) == 0;
#else
    return fseeko(f, static_cast<off_t>(pos), SEEK_SET) == 0;
#endif
}

}  // namespace

#ifdef _WIN32
std::string systemErrorText(unsigned long code) {
    char* text = nullptr;
    // The system allocates the buffer and stores its address in text, hence the cast of a pointer
    // to a pointer and the LocalFree below.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string out = n && text ? std::string(text, n) : "error " + std::to_string(code);
    if (text) LocalFree(text);
    // System messages end in a full stop and line break; "Access is denied.\r\n" becomes "Access
    // is denied", ready to stand inside a longer message.
    while (!out.empty() && (out.back() == '\r' || out.back() == '\n' || out.back() == '.' || out.back() == ' '))
        out.pop_back();
    return out;
}
#endif

#ifdef _WIN32
std::string pathBytes(const fsys::path& path) {
    const std::wstring& wide = path.native();
    if (wide.empty()) return {};
    // Measures first, then converts. The explicit length leaves the terminator out of the count.
    int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
    return out;
}

fsys::path pathFromBytes(const std::string& path) {
    if (path.empty()) return {};
    int n = MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), wide.data(), n);
    return fsys::path(wide);
}
#else
std::string pathBytes(const fsys::path& path) { return path.string(); }

fsys::path pathFromBytes(const std::string& path) { return fsys::path(path); }
#endif

// Changes backslashes alone: where the separator is '/', "a\b" becomes "a/b", and where it is a
// backslash the text is returned as it came.
std::string nativePath(std::string_view windowsStylePath) {
    std::string out(windowsStylePath);
    if (kPathSeparator != '\\')
        for (char& c : out)
            if (c == '\\') c = kPathSeparator;
    return out;
}

#ifdef _WIN32
// Paths are code page 1252 bytes, as the programs hold them, so every call goes to the
// system's 8-bit-text functions; the file system compares names without regard to case.

bool fileExists(const std::string& path) {
    DWORD a = attributesOf(path);
    // Failure to read the attributes, whatever its cause, counts as no file.
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool directoryExists(const std::string& path) {
    DWORD a = attributesOf(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

void createDirectory(const std::string& path) {
    if (CreateDirectoryA(path.c_str(), nullptr)) return;
    // Saved at once, because directoryExists makes a system call that can replace the last error.
    DWORD e = GetLastError();
    // An existing directory counts as success, so the call can be repeated.
    if (directoryExists(path)) return;
    if (e == ERROR_ALREADY_EXISTS) throw IoError(path, "cannot create directory: a file of that name exists");
    throw IoError(path, "cannot create directory: " + systemErrorText(e));
}

void deleteFileIfExists(const std::string& path) {
    DWORD a = attributesOf(path);
    if (a == INVALID_FILE_ATTRIBUTES) return;
    if (a & FILE_ATTRIBUTE_DIRECTORY) throw IoError(path, "cannot delete: it is a directory");
    if (!DeleteFileA(path.c_str())) {
        DWORD e = GetLastError();
        // The file may disappear between the check and the deletion; that is the outcome wanted,
        // so it is no error.
        if (e != ERROR_FILE_NOT_FOUND) throw IoError(path, "cannot delete: " + systemErrorText(e));
    }
}

void replaceFile(const std::string& from, const std::string& to) {
    // Write-through holds the call back until the move has reached the disk. Copying is not
    // permitted by these flags, so a move to another volume fails.
    if (!MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw IoError(to, "cannot replace: " + systemErrorText(GetLastError()));
}

std::int64_t fileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        throw IoError(path, systemErrorText(GetLastError()));
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) throw IoError(path, "is a directory");
    // Joins the two 32-bit halves: high 1 and low 0 give 4294967296 bytes.
    return (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

namespace {

// Whole seconds since 1970 of a FILETIME (100 ns ticks from 1601), floored.
std::int64_t secondsSince1970(const FILETIME& t) {
    const std::int64_t ticks =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    const std::int64_t fromEpoch = ticks - kFileTimeEpochOffset * kFileTimeTicksPerSecond;
    // Division truncates toward zero, so negative values are rounded up in magnitude first: one
    // tick before 1970 gives -1, not 0, and exactly one second before also gives -1.
    return fromEpoch >= 0 ? fromEpoch / kFileTimeTicksPerSecond
                          : -((-fromEpoch + kFileTimeTicksPerSecond - 1) / kFileTimeTicksPerSecond);
}

}  // namespace

std::int64_t modificationTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        throw IoError(path, systemErrorText(GetLastError()));
    return secondsSince1970(data.ftLastWriteTime);
}

FileFacts fileFacts(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    // One query supplies both size and time, so they describe the same state of the file.
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        throw IoError(path, systemErrorText(GetLastError()));
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) throw IoError(path, "is a directory");
    return {(static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
            secondsSince1970(data.ftLastWriteTime)};
}

#else

bool fileExists(const std::string& path) {
    std::error_code ec;
    // Links are followed, and an error such as a missing path or a forbidden folder reads as
    // false.
    return fsys::is_regular_file(fsys::path(path), ec);
}

bool directoryExists(const std::string& path) {
    std::error_code ec;
    return fsys::is_directory(fsys::path(path), ec);
}

void createDirectory(const std::string& path) {
    std::error_code ec;
    // create_directory also returns false, without an error, when the directory is already there;
    // only a set ec is a failure.
    if (!fsys::create_directory(fsys::path(path), ec) && ec)
        throw IoError(path, "cannot create directory: " + ec.message());
    if (!directoryExists(path)) throw IoError(path, "cannot create directory: a file of that name exists");
}

void deleteFileIfExists(const std::string& path) {
    std::error_code ec;
    fsys::path p(path);
    // Looks at the entry itself, not a link's target: a link to a directory is deleted as a link,
    // and a dangling one is found too.
    auto st = fsys::symlink_status(p, ec);
    // An entry that cannot be examined is treated like a missing one, and nothing is thrown.
    if (ec || !fsys::exists(st)) return;
    if (fsys::is_directory(st)) throw IoError(path, "cannot delete: it is a directory");
    if (!fsys::remove(p, ec) && ec) throw IoError(path, "cannot delete: " + ec.message());
}

void replaceFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    // An existing target is replaced in one step. Both paths must lie on the same file system, or
    // rename fails.
    fsys::rename(fsys::path(from), fsys::path(to), ec);
    if (ec) throw IoError(to, "cannot replace: " + ec.message());
}

std::int64_t fileSize(const std::string& path) {
    std::error_code ec;
    auto n = fsys::file_size(fsys::path(path), ec);
    if (ec) throw IoError(path, ec.message());
    return static_cast<std::int64_t>(n);
}

std::int64_t modificationTime(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) throwErrno(path, errno);
    return static_cast<std::int64_t>(st.st_mtime);
}

FileFacts fileFacts(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) throwErrno(path, errno);
    if (S_ISDIR(st.st_mode)) throw IoError(path, "is a directory");
    if (!S_ISREG(st.st_mode)) throw IoError(path, "not a regular file");
    return {static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtime)};
}

#endif

#ifdef _WIN32
InputFile::InputFile(const std::string& path) : path_(path) {
    if (directoryExists(path)) throw IoError(path, "is a directory");
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) throwErrno(path, errno);
    // Devices (CON, NUL) and pipes are no files to read an archive from.
    if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file_)))) != FILE_TYPE_DISK) {
        // A constructor that throws gets no destructor call, so each failure path here closes the
        // stream itself.
        std::fclose(file_);
        file_ = nullptr;
        throw IoError(path, "not a regular file");
    }
    // errno is copied before fclose, which may change it.
    if (!seekTo(file_, 0)) { int e = errno; std::fclose(file_); throwErrno(path, e); }
    const std::int64_t n = _filelengthi64(_fileno(file_));
    if (n < 0) { int e = errno; std::fclose(file_); throwErrno(path, e); }
    size_ = n;
    position_ = 0;
}
#else
// The checks run on the open descriptor rather than the path, so the file examined is the very one
// that will be read, even if the name is replaced meanwhile.
InputFile::InputFile(const std::string& path) : path_(path) {
    // O_NONBLOCK: opening a named pipe must not wait for a writer before it is refused.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throwErrno(path, errno);
    struct stat st;
    if (::fstat(fd, &st) != 0) { int e = errno; ::close(fd); throwErrno(path, e); }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw IoError(path, S_ISDIR(st.st_mode) ? "is a directory" : "not a regular file");
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // Non-blocking mode was needed just for opening; the file is now known to be regular, so
    // ordinary reads are restored.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // On success the stream owns the descriptor and fclose closes both; on failure it must still
    // be closed by hand.
    file_ = ::fdopen(fd, "rb");
    if (!file_) { int e = errno; ::close(fd); throwErrno(path, e); }
    // The size at opening; it is not refreshed if the file grows later.
    size_ = static_cast<std::int64_t>(st.st_size);
    position_ = 0;
}
#endif

InputFile::~InputFile() {
    if (file_) std::fclose(file_);
}

// Returns fewer than n bytes when the file ends first, and 0 at or beyond the end. Zero-length
// requests succeed before pos is even checked.
std::size_t InputFile::readSomeAt(std::int64_t pos, void* dst, std::size_t n) {
    if (n == 0) return 0;
    if (pos < 0) throw IoError(path_, "read before the start of the file");
    // Consecutive reads skip the seek and keep the stream's buffer: after 100 bytes at 0, a read
    // at 100 goes straight to fread.
    if (position_ != pos) {
        if (!seekTo(file_, pos)) throwErrno(path_, errno);
        position_ = pos;
    }
    std::size_t got = std::fread(dst, 1, n, file_);
    if (got < n && std::ferror(file_)) {
        int e = errno;
        // After a failure the stream's place is unknown. No accepted pos equals -1, so the next
        // read is forced to seek.
        position_ = -1;
        std::clearerr(file_);
        // fread need not set errno, so EIO stands in for zero.
        throwErrno(path_, e ? e : EIO);
    }
    // Clears the end-of-file mark a short read leaves; without a seek in between, it could make
    // the next read at this position stop at once.
    std::clearerr(file_);
    position_ += static_cast<std::int64_t>(got);
    return got;
}

void InputFile::readAt(std::int64_t pos, void* dst, std::size_t n) {
    // Demands the full count. When it throws, dst may already hold the bytes that were available.
    if (readSomeAt(pos, dst, n) != n)
        throw IoError(path_, "unexpected end of file at offset " + std::to_string(pos));
}

}  // namespace platform
