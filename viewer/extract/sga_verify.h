#pragma once
// Checks an SGA archive against its own checksums: the two MD5 digests of the file
// header and, where the archive has entry headers, the CRC32 of every entry; and
// names every entry whose bytes overlap another entry's (no archive the games or our
// packer write has any).
#include <string>
#include <vector>

#include "sga_format.h"

struct SgaVerifyResult {
    std::vector<std::string> Problems;  // one line each: the digests', then entry by entry
    bool EntryHeaders = false;          // every entry the file holds has a 264-byte header before its data
    int EntriesChecked = 0;
    int EntriesOutside = 0;  // entries whose bytes lie outside the file (each one a problem)
    int RangesRead = 0;  // distinct byte ranges read (and inflated) for the checks
};

// Verifies the archive at path, whose catalogue is loaded, on threads threads (0: the
// default count). Entries that share one byte range are read and inflated once for
// all of them. The problems and their order do not depend on the thread count.
// Throws IoError when the file cannot be read.
SgaVerifyResult VerifySgaArchive(const std::string& path, const SgaCatalogue& catalogue, int threads = 0);
