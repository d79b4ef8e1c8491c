#pragma once
// Building small trees of directories and empty script files for the Mirelund tests.
#include <filesystem>
#include <initializer_list>
#include <string>

#include "temp_dir.h"

// Creates root/relative (directories made as needed). A path ending in "/" is a
// directory; anything else an empty file.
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
    }
}
