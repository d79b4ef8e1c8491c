#pragma once
// An output file written in full before it replaces anything: the bytes go to a fresh
// temporary file beside the target, and commit() renames it over the target. An
// output that is not committed is removed, so an earlier target stays as it was.
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

class ScriptOutput {
public:
    // Creates the temporary file (target + ".tmp" + random letters, never an existing
    // file) with the usual permissions of a new file. ok() tells whether that worked.
    explicit ScriptOutput(std::string target);
    ~ScriptOutput();  // removes the temporary file unless committed
    ScriptOutput(const ScriptOutput&) = delete;
    ScriptOutput& operator=(const ScriptOutput&) = delete;

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }  // the open temporary file, for a child's output
    const std::string& temporaryPath() const { return temp_; }
    // Appends bytes; false on a write error.
    bool write(std::string_view bytes);
    // The temporary file's size so far, or -1 when it cannot be told.
    std::int64_t size() const;
    // Closes the temporary file and renames it over the target. False on failure (the
    // temporary file is removed and the target left alone).
    bool commit();

private:
    std::string target_;
    std::string temp_;
    int fd_ = -1;
    bool committed_ = false;
};

}  // namespace corvane
