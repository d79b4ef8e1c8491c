#pragma once
// Reading Homeworld 1 entries: a record's data is its ComprSize bytes after the name
// and its NUL, stored as they are or as an LZSS stream (lzss.h) that expands to
// UncomprSize bytes, as the record's compression flag says.
#include <string>

#include "cls_zlib.h"
#include "fs.h"
#include "hw1_format.h"

enum class Hw1EntryResult {
    Read,     // the buffer holds the entry, UncomprSize bytes
    Refused,  // its flag, sizes or position cannot be honoured; nothing was read
    Damaged,  // its data does not give its size (a damaged stream, a stored entry of another size)
};

struct Hw1EntryRead {
    Hw1EntryResult Result = Hw1EntryResult::Read;
    std::string Why;  // for Refused and Damaged: what is wrong, "its compressed stream ..."

    bool ok() const { return Result == Hw1EntryResult::Read; }
};

// The work buffers of entry reads, reused between entries of one thread.
struct Hw1EntryBuffers {
    clsZlib::ByteArray Data;    // the entry
    clsZlib::ByteArray Stored;  // a compressed entry's stream
};

// Reads the entry of record from archive into buffers.Data. Everything is checked
// before anything is allocated: the flag (0 or 1), the sizes (not negative) and the
// stored bytes lying inside the archive; so memory stays within the archive's size
// (and eight times that for a stream). Data is empty unless the result is Read.
// Throws IoError when the archive cannot be read.
Hw1EntryRead ReadHw1Entry(const Hw1Record& record, platform::InputFile& archive, Hw1EntryBuffers& buffers);

// The memory ReadHw1Entry may hold for record, in bytes.
std::int64_t Hw1EntryMemory(const Hw1Record& record);
