#pragma once
// Reads an open archive strictly in sequence through a buffer, checking every read
// against the file's size: a read past the end throws ArchiveError naming what was
// being read and where.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fs.h"

class ByteReader {
public:
    explicit ByteReader(platform::InputFile& file, std::int64_t start = 0);

    std::int64_t position() const { return position_; }
    std::int64_t remaining() const { return file_.size() - position_; }
    // Moves to an absolute position (0 to the file's size).
    void seek(std::int64_t position);

    // Reads n bytes; what names the field for the error message.
    void read(void* dst, std::size_t n, std::string_view what);
    unsigned char readByte(std::string_view what);
    // Bytes up to the next NUL, which is consumed. Throws when the file ends first.
    std::string readNulTerminated(std::string_view what);

    // Throws unless count records of size bytes each fit in what remains; call it
    // before allocating for them.
    void require(std::int64_t count, std::int64_t size, std::string_view what) const;

private:
    void fill();
    [[noreturn]] void pastEnd(std::string_view what, std::int64_t at) const;

    platform::InputFile& file_;
    std::vector<unsigned char> buffer_;
    std::int64_t bufferStart_ = 0;  // file position of buffer_[0]
    std::size_t bufferFill_ = 0;
    std::int64_t position_ = 0;
};
