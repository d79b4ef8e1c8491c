#pragma once
// An open directory, and the directories below it reached from it one name at a time
// without following any link: where a name is a link (on Windows any reparse point,
// such as a junction), nothing is opened or created through it. On POSIX systems a
// directory is held as an open descriptor and every name is resolved from it (openat),
// so a link planted while a command runs cannot redirect it either; on Windows the
// path is kept and each level is checked when it is opened.
#include <memory>
#include <string>

#include "errors.h"

namespace platform {

// A name that is a link where a directory or file was to be reached through it.
class LinkError : public IoError {
public:
    using IoError::IoError;
};

class Directory {
public:
    Directory() = default;  // no directory: valid() is false

    // Opens the directory at path (the process's current directory for "" or "."),
    // following any link in path itself: the caller named it. Throws IoError.
    static Directory open(const std::string& path);

    // The directory name (one component, no separator) below this one. When it is
    // missing and create is true it is created first, and *created (when given) is set
    // to whether that happened. Throws LinkError when name is a link, IoError when it
    // is something other than a directory or cannot be opened or created.
    Directory child(const std::string& name, bool create, bool* created = nullptr) const;

    bool valid() const { return impl_ != nullptr; }
    // The path the directory was reached by, for messages (no separator at the end,
    // except for a root).
    const std::string& path() const;
    // path() + separator + name.
    std::string pathOf(const std::string& name) const;

    struct Impl;
    const Impl& impl() const { return *impl_; }

private:
    explicit Directory(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
    std::shared_ptr<const Impl> impl_;
};

}  // namespace platform
