#pragma once
// Checks an SGA archive against its own checksums: the two MD5 digests of the file
// header and, where the archive has entry headers, the CRC32 of every entry.
#include <string>
#include <vector>

#include "sga_format.h"

struct SgaVerifyResult {
    std::vector<std::string> Problems;  // one line each
    bool EntryHeaders = false;          // every entry has a 264-byte header before its data
    int EntriesChecked = 0;
};

// Verifies the archive at path, whose catalogue is loaded. Throws IoError when the
// file cannot be read.
SgaVerifyResult VerifySgaArchive(const std::string& path, const SgaCatalogue& catalogue);
