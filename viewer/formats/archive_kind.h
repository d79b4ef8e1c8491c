#pragma once
// Tells the archive kind by the file's first seven bytes.
#include <string>
#include <string_view>

inline constexpr std::string_view kHw1Signature = "RBF1.23";

enum class ArchiveKind { Hw1, Sga };

// Hw1 when the file begins with exactly "RBF1.23"; Sga for anything else, a file of
// fewer than seven bytes included. Throws IoError when the file cannot be read.
ArchiveKind DetectArchiveKind(const std::string& path);
