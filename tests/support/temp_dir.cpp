/*
 * Gives a test a scratch directory tied to an object's lifetime, a temporary change of the current
 * directory, and helpers that read and write whole files. The current directory belongs to the
 * whole process, so a WorkInside must be destroyed before its TempDir: declare it after. It also
 * creates the subdirectory itself and expects to be able to enter it.
 */
#include "temp_dir.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "fs.h"

TempDir::TempDir() {
    namespace fs = std::filesystem;
    std::random_device rd;
    for (;;) {
        fs::path p = fs::temp_directory_path() / ("tarrock-test-" + std::to_string(rd()));
        std::error_code ec;
        // The result is false for a directory that already exists, so a name in use is passed over
        // and a new number drawn.
        if (fs::create_directory(p, ec)) {
            path_ = platform::pathBytes(p);
            return;
        }
    }
}

TempDir::~TempDir() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(platform::pathFromBytes(path_), ec);
}

std::string TempDir::file(const std::string& name) const { return path_ + platform::kPathSeparator + name; }

WorkInside::WorkInside(const TempDir& dir) : old_(platform::pathBytes(std::filesystem::current_path())) {
    std::filesystem::create_directory(platform::pathFromBytes(dir.file("work")));
    std::filesystem::current_path(platform::pathFromBytes(dir.file("work")));
}

WorkInside::~WorkInside() {
    std::error_code ec;
    std::filesystem::current_path(platform::pathFromBytes(old_), ec);
}

std::string readFileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void writeFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::map<std::string, std::string> filesBelow(const std::string& dir) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> out;
    if (!fs::exists(dir)) return out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) out[fs::relative(e.path(), dir).generic_string()] = readFileBytes(e.path().string());
    return out;
}
