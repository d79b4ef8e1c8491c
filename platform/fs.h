#pragma once
// The file system as the programs use it: binary reading at a position, creating and
// replacing files, deleting, testing for and creating directories. Paths are native
// byte strings, relative ones taken from the process's current directory. Every
// failure throws IoError naming the path and the reason.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "output_file.h"

namespace platform {

// The separator of disk paths: '\' on Windows, '/' elsewhere.
constexpr char kPathSeparator =
#ifdef _WIN32
    '\\';
#else
    '/';
#endif

// What a program's file name ends with: ".exe" on Windows, nothing elsewhere.
constexpr const char* kProgramSuffix =
#ifdef _WIN32
    ".exe";
#else
    "";
#endif

// A path written with '\' (as the programs show it on Windows) in the platform's form:
// every '\' becomes '/' off Windows; unchanged on Windows.
std::string nativePath(std::string_view windowsStylePath);

// A std::filesystem path as the native byte string the functions here take, and back:
// its text in the ANSI code page on Windows (where the standard library's own narrow
// form is UTF-8), its bytes elsewhere. Characters the code page lacks become '?'.
std::string pathBytes(const std::filesystem::path& path);
std::filesystem::path pathFromBytes(const std::string& path);

bool fileExists(const std::string& path);       // a plain file (or a link to one)
bool directoryExists(const std::string& path);  // a directory (or a link to one)
// Creates one directory level; its parent must exist. Throws IoError on failure.
void createDirectory(const std::string& path);
// Deletes a file if there is one; throws IoError when it exists and cannot be deleted.
void deleteFileIfExists(const std::string& path);
// Renames from over to, replacing to atomically where the platform allows.
void replaceFile(const std::string& from, const std::string& to);
// Size of a plain file; throws IoError when it cannot be read or is no plain file.
std::int64_t fileSize(const std::string& path);
// The last modification time of what path names, in whole seconds since 1970 UTC;
// throws IoError when it cannot be read.
std::int64_t modificationTime(const std::string& path);
// A plain file's size and last modification time (as the two above give them), read
// in one look at the file; throws IoError when they cannot be read or it is no plain
// file.
struct FileFacts {
    std::int64_t Size = 0;
    std::int64_t ModificationTime = 0;
};
FileFacts fileFacts(const std::string& path);

// A regular file open for binary reading, closed by the destructor. Anything else (a
// directory, a named pipe, a device) is refused at once, without waiting for it.
class InputFile {
public:
    explicit InputFile(const std::string& path);  // throws IoError
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const std::string& path() const { return path_; }
    std::int64_t size() const { return size_; }
    // Reads exactly n bytes at pos; throws IoError when the file cannot give them.
    void readAt(std::int64_t pos, void* dst, std::size_t n);
    // Reads up to n bytes at pos and returns how many it got (0 at the end).
    std::size_t readSomeAt(std::int64_t pos, void* dst, std::size_t n);

private:
    std::string path_;
    std::FILE* file_ = nullptr;
    std::int64_t size_ = 0;
    std::int64_t position_ = -1;  // where the stream stands, -1 when unknown
};

}  // namespace platform
