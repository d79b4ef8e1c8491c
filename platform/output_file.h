#pragma once
// Every file the programs write goes through an OutputFile: the bytes go to a new
// temporary file beside the target, created exclusively (it never opens a file or a
// link that was there before), and close() renames it over the target. A reader
// therefore sees the target's old content or all of the new one, an interrupted run
// leaves no half-written file under the real name, and a link at the target's name is
// replaced, never written through.
//
// Temporary files are named ".tarrock-PID-N-R.tmp" (PID the writing process, N a
// counter, R random hex digits), so no two processes share one. The first output a
// process writes in a directory removes the temporary files of that naming whose
// process no longer runs (left by a run that was killed), of this user only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "directory.h"

namespace platform {

class OutputFile {
public:
    // The target path names a file in an existing directory (that path is followed
    // as given). Throws IoError when the temporary file cannot be created or the
    // target is a directory.
    explicit OutputFile(const std::string& path);
    // The target is name (one component) in dir.
    OutputFile(const Directory& dir, const std::string& name);
    // Removes the temporary file unless close() renamed it; the target stays as it was.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& path() const { return path_; }  // the target's
    void write(const void* data, std::size_t n);        // throws IoError
    void write(std::string_view bytes) { write(bytes.data(), bytes.size()); }
    // The bytes of line, then CR LF.
    void writeLine(std::string_view line);
    // Overwrites n bytes at pos, which lie within what was written so far.
    void writeAt(std::int64_t pos, const void* data, std::size_t n);
    // Reads back up to n bytes at pos of what was written; returns how many it got.
    std::size_t readSomeAt(std::int64_t pos, void* dst, std::size_t n);
    // Bytes written so far.
    std::int64_t size() const { return size_; }
    // The modification time, in seconds since 1970 UTC, that close() gives the file
    // after its last bytes (otherwise it keeps the time of its writing).
    void setModificationTime(std::int64_t secondsSince1970) { modificationTime_ = secondsSince1970; }
    // Writes the last bytes and renames the file over the target. Throws IoError (the
    // temporary file is removed then and the target left alone).
    void close();
    bool isOpen() const { return handle_ >= 0; }

private:
    void create();
    void flush();
    void discard() noexcept;

    Directory dir_;
    std::string name_;       // the target's name in dir_
    std::string path_;       // the target's path
    std::string temporary_;  // the temporary file's name in dir_
    std::intptr_t handle_ = -1;
    std::int64_t size_ = 0;
    std::unique_ptr<char[]> buffer_;  // allocated at the first small write
    std::size_t buffered_ = 0;
    std::optional<std::int64_t> modificationTime_;
};

// Writes n bytes as the whole new content of path (or of name in dir) through an
// OutputFile. Throws IoError naming the target and the reason.
void writeFileReplacing(const std::string& path, const void* data, std::size_t n);
void writeFileReplacing(const Directory& dir, const std::string& name, const void* data, std::size_t n);

}  // namespace platform
