/*
 * Serves sequential reads from a 64 KB window over the file. The wanted position and the window
 * move separately: reads advance position_, and fill() reloads the window only once position_ has
 * left it. Sizes are checked against the file before copying, and a failure throws an error naming
 * the field and offset. The file is held by reference, so it must outlive the reader.
 */
#include "byte_reader.h"

#include <algorithm>
#include <cstring>

#include "errors.h"

namespace {
constexpr std::size_t kBufferSize = 64 * 1024;
}

ByteReader::ByteReader(platform::InputFile& file, std::int64_t start)
    : file_(file), buffer_(kBufferSize), bufferStart_(start), position_(start) {}

void ByteReader::seek(std::int64_t position) {
    // The file's size itself is allowed: it leaves nothing remaining, so the next read of a byte
    // throws.
    if (position < 0 || position > file_.size())
        throw platform::ArchiveError("position " + std::to_string(position) + " is outside the file (size " +
                                     std::to_string(file_.size()) + ")");
    // The window stays as it is; a seek that lands inside it costs no file read.
    position_ = position;
}

void ByteReader::pastEnd(std::string_view what, std::int64_t at) const {
    throw platform::ArchiveError("the file ends inside " + std::string(what) + " at offset " + std::to_string(at) +
                                 " (file size " + std::to_string(file_.size()) + ")");
}

void ByteReader::fill() {
    bufferStart_ = position_;
    bufferFill_ = file_.readSomeAt(position_, buffer_.data(), buffer_.size());
}

void ByteReader::read(void* dst, std::size_t n, std::string_view what) {
    // Checked before anything is copied, so a request that is too long leaves both dst and the
    // position untouched.
    if (static_cast<std::int64_t>(n) > remaining()) pastEnd(what, position_);
    auto* out = static_cast<unsigned char*>(dst);
    while (n > 0) {
        // The window may lie before or after position_ following a seek. It starts with
        // bufferFill_ at 0, so the first read always fills it.
        if (position_ < bufferStart_ || position_ >= bufferStart_ + static_cast<std::int64_t>(bufferFill_)) {
            fill();
            // The file can give nothing despite the size check; without this the loop would never
            // end.
            if (bufferFill_ == 0) pastEnd(what, position_);
        }
        std::size_t offset = static_cast<std::size_t>(position_ - bufferStart_);
        std::size_t take = std::min(n, bufferFill_ - offset);
        std::memcpy(out, buffer_.data() + offset, take);
        out += take;
        n -= take;
        position_ += static_cast<std::int64_t>(take);
    }
}

unsigned char ByteReader::readByte(std::string_view what) {
    unsigned char b;
    read(&b, 1, what);
    return b;
}

std::string ByteReader::readNulTerminated(std::string_view what) {
    std::string out;
    // Errors report where the string began, since position_ moves on with each window searched.
    const std::int64_t start = position_;
    for (;;) {
        if (position_ < bufferStart_ || position_ >= bufferStart_ + static_cast<std::int64_t>(bufferFill_)) {
            if (remaining() <= 0) pastEnd(what, start);
            fill();
            if (bufferFill_ == 0) pastEnd(what, start);
        }
        std::size_t offset = static_cast<std::size_t>(position_ - bufferStart_);
        const unsigned char* begin = buffer_.data() + offset;
        const unsigned char* end = buffer_.data() + bufferFill_;
        const unsigned char* nul = static_cast<const unsigned char*>(std::memchr(begin, 0, end - begin));
        if (nul) {
            out.append(reinterpret_cast<const char*>(begin), nul - begin);
            position_ += (nul - begin) + 1;
            return out;
        }
        // No NUL in this window: keep its bytes and step to its end, which makes the next pass
        // refill.
        out.append(reinterpret_cast<const char*>(begin), end - begin);
        position_ += end - begin;
    }
}

void ByteReader::require(std::int64_t count, std::int64_t size, std::string_view what) const {
    if (count < 0)
        throw platform::ArchiveError("negative count " + std::to_string(count) + " for " + std::string(what));
    if (count * size > remaining())
        throw platform::ArchiveError(std::string(what) + " (" + std::to_string(count) + " x " + std::to_string(size) +
                                     " bytes at offset " + std::to_string(position_) +
                                     ") runs past the end of the file (size " + std::to_string(file_.size()) + ")");
}
