#include "fs.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "errors.h"

namespace platform {
namespace fsys = std::filesystem;

namespace {

[[noreturn]] void throwErrno(const std::string& path, int err) {
    throw IoError(path, std::strerror(err));
}

bool seekTo(std::FILE* f, std::int64_t pos) {
#ifdef _WIN32
    return _fseeki64(f, pos, SEEK_SET) == 0;
#else
    return fseeko(f, static_cast<off_t>(pos), SEEK_SET) == 0;
#endif
}

}  // namespace

std::string nativePath(std::string_view windowsStylePath) {
    std::string out(windowsStylePath);
    if (kPathSeparator != '\\')
        for (char& c : out)
            if (c == '\\') c = kPathSeparator;
    return out;
}

bool fileExists(const std::string& path) {
    std::error_code ec;
    return fsys::is_regular_file(fsys::path(path), ec);
}

bool directoryExists(const std::string& path) {
    std::error_code ec;
    return fsys::is_directory(fsys::path(path), ec);
}

void createDirectory(const std::string& path) {
    std::error_code ec;
    if (!fsys::create_directory(fsys::path(path), ec) && ec)
        throw IoError(path, "cannot create directory: " + ec.message());
    if (!directoryExists(path)) throw IoError(path, "cannot create directory: a file of that name exists");
}

void deleteFileIfExists(const std::string& path) {
    std::error_code ec;
    fsys::path p(path);
    auto st = fsys::symlink_status(p, ec);
    if (ec || !fsys::exists(st)) return;
    if (fsys::is_directory(st)) throw IoError(path, "cannot delete: it is a directory");
    if (!fsys::remove(p, ec) && ec) throw IoError(path, "cannot delete: " + ec.message());
}

void replaceFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    fsys::rename(fsys::path(from), fsys::path(to), ec);
    if (ec) throw IoError(to, "cannot replace: " + ec.message());
}

std::int64_t fileSize(const std::string& path) {
    std::error_code ec;
    auto n = fsys::file_size(fsys::path(path), ec);
    if (ec) throw IoError(path, ec.message());
    return static_cast<std::int64_t>(n);
}

InputFile::InputFile(const std::string& path) : path_(path) {
    if (directoryExists(path)) throw IoError(path, "is a directory");
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) throwErrno(path, errno);
    if (!seekTo(file_, 0)) { int e = errno; std::fclose(file_); throwErrno(path, e); }
    std::error_code ec;
    auto n = fsys::file_size(fsys::path(path), ec);
    if (ec) { std::fclose(file_); throw IoError(path, ec.message()); }
    size_ = static_cast<std::int64_t>(n);
    position_ = 0;
}

InputFile::~InputFile() {
    if (file_) std::fclose(file_);
}

std::size_t InputFile::readSomeAt(std::int64_t pos, void* dst, std::size_t n) {
    if (n == 0) return 0;
    if (pos < 0) throw IoError(path_, "read before the start of the file");
    if (position_ != pos) {
        if (!seekTo(file_, pos)) throwErrno(path_, errno);
        position_ = pos;
    }
    std::size_t got = std::fread(dst, 1, n, file_);
    if (got < n && std::ferror(file_)) {
        int e = errno;
        position_ = -1;
        std::clearerr(file_);
        throwErrno(path_, e ? e : EIO);
    }
    std::clearerr(file_);
    position_ += static_cast<std::int64_t>(got);
    return got;
}

void InputFile::readAt(std::int64_t pos, void* dst, std::size_t n) {
    if (readSomeAt(pos, dst, n) != n)
        throw IoError(path_, "unexpected end of file at offset " + std::to_string(pos));
}

OutputFile::OutputFile(const std::string& path) : path_(path), buffer_(1 << 20) {
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) throwErrno(path, errno);
    std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
}

OutputFile::~OutputFile() {
    if (file_) std::fclose(file_);
}

void OutputFile::write(const void* data, std::size_t n) {
    if (!file_) throw IoError(path_, "file is closed");
    if (n && std::fwrite(data, 1, n, file_) != n) throwErrno(path_, errno ? errno : EIO);
}

void OutputFile::writeLine(std::string_view line) {
    write(line);
    write("\r\n", 2);
}

void OutputFile::close() {
    if (!file_) return;
    std::FILE* f = file_;
    file_ = nullptr;
    bool flushed = std::fflush(f) == 0;
    int e = errno;
    bool closed = std::fclose(f) == 0;
    if (!flushed || !closed) throwErrno(path_, e ? e : EIO);
}

}  // namespace platform
