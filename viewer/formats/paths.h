#pragma once
// The string and path utilities that the readers, the tree and the extractors share.
// Paths inside archives use "\" as their only separator; comparisons are exact.
#include <cstdint>
#include <string>
#include <string_view>

class ByteReader;
struct SgaCatalogue;

// Bytes from the reader's position up to the next NUL, which is consumed and not
// part of the result. Throws ArchiveError when the file ends before the NUL.
std::string ReadNulTerminated(ByteReader& reader);

// Number of "\" in path. Throws ArchiveError for a path longer than 32,767
// characters, which a 16-bit count cannot hold.
std::int16_t CountBackslashes(std::string_view path);

// The text before the last "\" of path ("" when the only "\" is the first
// character). Call it only for paths that hold a "\".
std::string ParentPath(std::string_view path);

// Index of the first element of catalogue.DirectoryPaths (0 to NumDirectories - 2)
// equal to path, elements not yet filled taking part as empty strings; 0 when none
// matches. A hash look-up, not a scan.
std::int16_t FindDirectoryPath(const SgaCatalogue& catalogue, const std::string& path);

// text without its NUL characters.
std::string StripNuls(std::string_view text);
