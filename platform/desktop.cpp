/*
 * Creates uniquely named temporary folders, removes folder trees and passes files to the desktop's
 * default program. The open hook lives in a static inside the unnamed namespace; once set, it is
 * consulted before either platform's launcher. System failures come back as IoError carrying the
 * path, except during tree removal, which drops them.
 */
#include "desktop.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#else
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

#include "errors.h"
#include "fs.h"

namespace platform {

namespace {

// Built on first call, so it can be set even while other static objects are still being
// initialised.
DesktopOpenHook& hook() {
    static DesktopOpenHook h;
    return h;
}

std::string uniqueSuffix() {
    static std::mt19937_64 generator{std::random_device{}()};
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string out;
    std::uint64_t v = generator();
    // Base 36, lowest digit first: 37 would give "11" followed by eight zeros.
    for (int i = 0; i < 10; ++i, v /= 36) out.push_back(digits[v % 36]);
    return out;
}

}  // namespace

std::string createPrivateDirectory(std::string_view prefix) {
    std::error_code ec;
    const std::string base = pathBytes(std::filesystem::temp_directory_path(ec));
    if (ec) throw IoError("the temporary folder", ec.message());
    std::string last;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = base;
        if (!path.empty() && path.back() != kPathSeparator && path.back() != '/') path.push_back(kPathSeparator);
        path += std::string(prefix) + uniqueSuffix();
#ifdef _WIN32
        // The user's own temporary folder: other users cannot enter it.
        if (CreateDirectoryA(path.c_str(), nullptr)) return path;
        if (GetLastError() != ERROR_ALREADY_EXISTS) throw IoError(path, "the folder cannot be created");
#else
        // Testing for the name and claiming it are one step; an existing entry of any kind gives
        // EEXIST and leads to another suffix.
        if (mkdir(path.c_str(), 0700) == 0) return path;
        if (errno != EEXIST) throw IoError(path, std::strerror(errno));
#endif
        last = path;
    }
    throw IoError(last, "no unused folder name was found");
}

void removeDirectoryTree(const std::string& path) noexcept {
    std::error_code ec;
    // The error_code overload reports file system errors without throwing, as noexcept requires.
    std::filesystem::remove_all(pathFromBytes(path), ec);
}

void setDesktopOpenHook(DesktopOpenHook h) { hook() = std::move(h); }

void openWithDesktop(const std::string& path) {
    if (hook()) return hook()(path);
#ifdef _WIN32
    // ShellExecuteA signals success by a value above 32, not by a real handle.
    const auto result = reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result <= 32) throw IoError(path, "no program is registered to open it");
#else
    // xdg-open picks the desktop's program; the file is its one argument.
    const char* argv[] = {"xdg-open", path.c_str(), nullptr};
    pid_t pid = 0;
    // The error number is returned rather than left in errno; the p variant searches PATH.
    const int err = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ);
    if (err != 0) throw IoError(path, std::string("xdg-open cannot be started: ") + std::strerror(err));
    // Some desktops keep xdg-open running as long as the program it started: it is
    // reaped aside, so that the caller never waits and no zombie is left.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
#endif
}

}  // namespace platform
