#pragma once
// What the fuzz targets share: a scratch directory per process for the input file, and
// a write guard that stops the program when the code under test creates, replaces,
// renames or deletes anything outside the places a test allows.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// The process's scratch directory (created on first use below $TMPDIR or /tmp,
// removed at exit). Absolute, no trailing separator.
const std::string& scratchDirectory();

// Writes size bytes of data as the whole content of path; aborts when it cannot.
void writeInput(const std::string& path, const std::uint8_t* data, std::size_t size);

// An absolute, lexically normalised form of path ("." and ".." components resolved
// against the current directory without following links).
std::string absolutePath(const std::string& path);

// From now on every path the program opens for writing, creates, renames from or to,
// or deletes must equal one of allowed or lie below it (absolute paths); anything else
// prints the path and aborts. Watching stops with stopWatching().
void watchWrites(std::vector<std::string> allowed);
void stopWatching();

// Aborts with the text when condition is false.
void check(bool condition, const std::string& text);

}  // namespace fuzz
