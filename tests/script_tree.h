#pragma once
// Building small trees of directories and empty script files for the Mirelund tests.
#include <filesystem>
#include <initializer_list>
#include <string>

#include "temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#endif

// Creates root/relative (directories made as needed). A path ending in "/" is a
// directory; anything else an empty file. On Windows an entry whose name begins with
// "." also gets the hidden mark, so that a tree is hidden the same way on both builds.
inline void makeTree(const std::string& root, std::initializer_list<std::string> relatives) {
    namespace fs = std::filesystem;
    for (const std::string& rel : relatives) {
        fs::path p = fs::path(root) / rel;
        if (!rel.empty() && rel.back() == '/') {
            fs::create_directories(p);
        } else {
            fs::create_directories(p.parent_path());
            writeFileBytes(p.string(), "");
        }
#ifdef _WIN32
        const fs::path name = p.has_filename() ? p.filename() : p.parent_path().filename();
        if (!name.empty() && name.string()[0] == '.') {
            const fs::path marked = p.has_filename() ? p : p.parent_path();
            SetFileAttributesW(marked.c_str(), GetFileAttributesW(marked.c_str()) | FILE_ATTRIBUTE_HIDDEN);
        }
#endif
    }
}
