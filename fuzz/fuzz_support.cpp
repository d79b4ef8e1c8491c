/*
 * Gives a fuzz process its scratch directory, writes input files and turns paths into a plain
 * absolute form fit for text comparison. The scratch directory goes through the same normalising,
 * so paths below it compare equal to those the write guard builds. A failed check aborts instead
 * of throwing, so a target that catches the expected errors cannot swallow it.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fuzz {

namespace {

std::string makeScratch() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarrock-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    return absolutePath(pattern);
}

}  // namespace

const std::string& scratchDirectory() {
    static const std::string dir = [] {
        std::string d = makeScratch();
        // A function handed to atexit can capture nothing, so the path lives in a static; built
        // before the registration, it is destroyed after the handler has run.
        static std::string removeAtExit;
        removeAtExit = d;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(removeAtExit, ec);
        });
        return d;
    }();
    return dir;
}

void writeInput(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    check(f != nullptr, "cannot create " + path);
    check(size == 0 || std::fwrite(data, 1, size, f) == size, "cannot write " + path);
    check(std::fclose(f) == 0, "cannot close " + path);
}

std::string absolutePath(const std::string& path) {
    std::string whole = path;
    if (whole.empty() || whole[0] != '/') {
        char cwd[4096];
        check(getcwd(cwd, sizeof cwd) != nullptr, "getcwd failed");
        whole = std::string(cwd) + "/" + whole;
    }
    // Kept components form a stack: /a/./b/../c ends as /a/c, and a .. at the root drops nothing.
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= whole.size()) {
        std::size_t end = whole.find('/', start);
        if (end == std::string::npos) end = whole.size();
        std::string part = whole.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

void check(bool condition, const std::string& text) {
    if (condition) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", text.c_str());
    std::abort();
}

}  // namespace fuzz
