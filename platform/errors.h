#pragma once
// The one small error hierarchy of the programs. Code below the windows throws these;
// the command that was running decides what the user sees.
#include <stdexcept>
#include <string>

namespace platform {

// Base of every error the programs raise themselves.
class AppError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Malformed input: a count, size, offset or name that the file cannot hold.
class ArchiveError : public AppError {
public:
    using AppError::AppError;
};

// The file system refused: a file that cannot be opened, read, created or written.
// what() names the path and the reason.
class IoError : public AppError {
public:
    IoError(const std::string& path, const std::string& reason)
        : AppError(path + ": " + reason), path_(path), reason_(reason) {}
    const std::string& path() const { return path_; }
    const std::string& reason() const { return reason_; }

private:
    std::string path_;
    std::string reason_;
};

// The user pressed Cancel in a dialog that reports Cancel as an error.
class CancelError : public AppError {
public:
    CancelError() : AppError("cancelled") {}
};

}  // namespace platform
