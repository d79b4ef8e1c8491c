#include "output_path.h"

#include "fs.h"
#include "text.h"

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Why archivePath may not be written below an output root; "" when it may.
std::string refusal(std::string_view archivePath) {
    if (archivePath.empty()) return "the path is empty";
    if (archivePath.find('\0') != std::string_view::npos) return "the path holds a NUL character";
    if (isSeparator(archivePath.front())) return "the path is rooted";
    if (isSeparator(archivePath.back())) return "the path names no file";
    if (archivePath.size() >= 2 && archivePath[1] == ':' &&
        ((archivePath[0] >= 'A' && archivePath[0] <= 'Z') || (archivePath[0] >= 'a' && archivePath[0] <= 'z')))
        return "the path names a drive";
    std::size_t start = 0;
    for (;;) {
        std::size_t end = start;
        while (end < archivePath.size() && !isSeparator(archivePath[end])) ++end;
        const std::string_view component = archivePath.substr(start, end - start);
        if (component == "..") return "the path climbs out of the output root";
        if (end == archivePath.size()) return {};
        start = end + 1;
    }
}

}  // namespace

OutputPath ArchivePathToDisk(std::string_view root, std::string_view archivePath) {
    OutputPath out;
    out.Refusal = refusal(archivePath);
    if (!out.ok()) return out;
    std::string native;
    native.reserve(archivePath.size());
    for (char c : archivePath) native.push_back(isSeparator(c) ? platform::kPathSeparator : c);
#ifndef _WIN32
    native = platform::ansiToUtf8(native);  // disk paths are UTF-8 here
#endif
    out.Path.reserve(root.size() + native.size());
    out.Path.append(root);
    out.Path.append(native);
    return out;
}
