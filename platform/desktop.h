#pragma once
// What the desktop offers a program beside its windows: a private folder for files
// handed to other programs, and opening a file with the program the desktop chose for
// its kind. Paths are native byte strings.
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// Creates a new folder below the system's temporary folder, named prefix followed by
// a suffix no other folder there has, that only this user may enter. Returns its path.
// Throws IoError when it cannot be created.
std::string createPrivateDirectory(std::string_view prefix);

// Removes path and everything below it; links are removed, never followed. What cannot
// be removed is left.
void removeDirectoryTree(const std::string& path) noexcept;

// Opens path with the desktop's default program for its kind and returns without
// waiting for it. The path is handed over as one argument, never through a shell.
// Throws IoError when no program could be started.
void openWithDesktop(const std::string& path);

// While a hook is set, openWithDesktop starts nothing and hands the path to the hook.
using DesktopOpenHook = std::function<void(const std::string& path)>;
void setDesktopOpenHook(DesktopOpenHook hook);

}  // namespace platform
