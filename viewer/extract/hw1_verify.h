#pragma once
// Checks a Homeworld 1 archive entry by entry: every entry is read and, when
// compressed, expanded, and must give exactly its size. (The records' Crc is not
// checked: what it is the checksum of is not known.)
#include <string>
#include <vector>

#include "hw1_reader.h"

struct Hw1VerifyResult {
    std::vector<std::string> Problems;  // one line per entry that fails, in catalogue order
    int EntriesChecked = 0;             // the entries that gave their size
};

// Verifies the archive at path, whose catalogue is loaded, on threads threads (0: the
// default count). The problems and their order do not depend on the thread count.
// Throws IoError when the file cannot be read.
Hw1VerifyResult VerifyHw1Archive(const std::string& path, const Hw1Catalogue& catalogue, int threads = 0);
