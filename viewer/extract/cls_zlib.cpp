/*
 * Deflates and inflates whole buffers, strings and files, replacing the argument with the result.
 * A call sizes a work buffer with workCapacity, lets the codec fill it, cuts it to the produced
 * length and swaps it with the argument. The file methods read the input whole, go through the
 * byte array methods and write the outcome, adding or removing a 4-byte length. Codec results are
 * returned as numbers, while lengths beyond 32 bits and file errors arrive as exceptions. The work
 * buffer and the two length properties belong to the object, so two threads must not use one
 * object at once.
 */
#include "cls_zlib.h"

#include <cmath>
#include <limits>

#include "errors.h"
#include "fs.h"

namespace {

// Lengths are kept as signed 32-bit numbers, so a longer buffer throws here instead of wrapping to
// a negative length; 2147483647 still passes.
std::int32_t lengthOf(std::size_t n, const char* what) {
    if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw platform::AppError(std::string(what) + " of " + std::to_string(n) +
                                 " bytes is beyond the 32-bit range");
    return static_cast<std::int32_t>(n);
}

unsigned char* bytes(char* p) { return reinterpret_cast<unsigned char*>(p); }

// Shifting puts the low byte first whatever the machine's byte order: 1000 (0x3E8) is stored as E8
// 03 00 00.
void putLength(unsigned char* p, std::int32_t v) {
    auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(u >> (8 * i));
}

// Inverse of putLength; a prefix with its top bit set comes back negative.
std::int32_t getLength(const unsigned char* p) {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return static_cast<std::int32_t>(u);
}

clsZlib::ByteArray readWholeFile(const std::string& path) {
    platform::InputFile in(path);
    clsZlib::ByteArray bytes(static_cast<std::size_t>(in.size()));
    in.readAt(0, bytes.data(), bytes.size());
    return bytes;
}

// prefix may be null when prefixLength is 0, as DecompressFile passes it.
void writeWholeFile(const std::string& path, const unsigned char* prefix, std::size_t prefixLength,
                    const clsZlib::ByteArray& bytes) {
    platform::OutputFile out(path);
    out.write(prefix, prefixLength);
    out.write(bytes.data(), bytes.size());
    out.close();
}

}  // namespace

clsZlib::clsZlib() : codec_(platform::makeDeflateCodec()) {}
clsZlib::clsZlib(platform::DeflateBackend backend) : codec_(platform::makeDeflateCodec(backend)) {}
clsZlib::clsZlib(clsZlib&&) noexcept = default;
clsZlib& clsZlib::operator=(clsZlib&&) noexcept = default;
clsZlib::~clsZlib() = default;

std::int32_t clsZlib::workCapacity(std::int64_t n) {
    // 1000 gives 1000 + 10 + 12 = 1022, and 50 gives 62.5, which rounds to the even 62. The range
    // is tested while the value is still a double, because casting one that does not fit is
    // undefined.
    const double capacity = std::nearbyint(static_cast<double>(n) + static_cast<double>(n) * 0.01 + 12.0);
    if (capacity < 0 || capacity > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        throw platform::AppError("a work buffer for " + std::to_string(n) +
                                 " bytes is outside the 32-bit range");
    return static_cast<std::int32_t>(capacity);
}

std::int32_t clsZlib::CompressByteArray(ByteArray& TheData, std::int32_t CompressionLevel) {
    originalSize_ = lengthOf(TheData.size(), "an input");
    const std::int32_t capacity = workCapacity(originalSize_);
    // Cleared: a compress2 that fails before writing reports the whole capacity.
    work_.assign(static_cast<std::size_t>(capacity) + 1, 0);
    // Goes in as the room the codec may use and comes out as the length written; the extra byte of
    // the block is not offered to the codec.
    std::size_t produced = static_cast<std::size_t>(capacity);
    const int result = codec_->compress2(work_.data(), &produced, TheData.data(), TheData.size(), CompressionLevel);
    work_.resize(produced);
    // work_ now owns the caller's old input block, which the next call reuses unless it is larger
    // than kKeptBytes.
    TheData.swap(work_);
    if (work_.capacity() > kKeptBytes) ByteArray().swap(work_);
    compressedSize_ = static_cast<std::int32_t>(TheData.size());
    return result;
}

std::int32_t clsZlib::CompressString(std::string& TheString, std::int32_t CompressionLevel) {
    originalSize_ = lengthOf(TheString.size(), "an input");
    const std::int32_t capacity = workCapacity(originalSize_);
    // A string cannot trade blocks with work_, so the string methods allocate a buffer for each
    // call.
    std::string work(static_cast<std::size_t>(capacity) + 1, '\0');
    std::size_t produced = static_cast<std::size_t>(capacity);
    const int result =
        codec_->compress2(bytes(work.data()), &produced, bytes(TheString.data()), TheString.size(), CompressionLevel);
    work.resize(produced);
    TheString.swap(work);
    compressedSize_ = static_cast<std::int32_t>(produced);
    return result;
}

std::int32_t clsZlib::DecompressByteArray(ByteArray& TheData, std::int32_t OrigSize) {
    originalSize_ = OrigSize;
    // Taken before the swap below, after which TheData has the inflated length.
    compressedSize_ = lengthOf(TheData.size(), "a compressed input");
    const std::int32_t capacity = workCapacity(OrigSize);
    resizeForFill(work_, static_cast<std::size_t>(capacity) + 1);
    std::size_t produced = static_cast<std::size_t>(capacity);
    const int result = codec_->uncompress(work_.data(), &produced, TheData.data(), TheData.size());
    work_.resize(produced);
    TheData.swap(work_);
    if (work_.capacity() > kKeptBytes) ByteArray().swap(work_);
    return result;
}

std::int32_t clsZlib::DecompressString(std::string& TheString, std::int32_t OrigSize) {
    originalSize_ = OrigSize;
    const std::int32_t capacity = workCapacity(originalSize_);
    std::string work(static_cast<std::size_t>(capacity) + 1, '\0');
    std::size_t produced = static_cast<std::size_t>(capacity);
    const int result = codec_->uncompress(bytes(work.data()), &produced, bytes(TheString.data()), TheString.size());
    work.resize(produced);
    TheString.swap(work);
    compressedSize_ = static_cast<std::int32_t>(produced);
    return result;
}

std::int32_t clsZlib::CompressFile(const std::string& FilePathIn, const std::string& FilePathOut,
                                   std::int32_t CompressionLevel) {
    ByteArray bytes = readWholeFile(FilePathIn);
    unsigned char prefix[4];
    // The prefix must be made first: CompressByteArray replaces bytes with the deflated stream.
    putLength(prefix, lengthOf(bytes.size(), FilePathIn.c_str()));
    const std::int32_t result = CompressByteArray(bytes, CompressionLevel);
    writeWholeFile(FilePathOut, prefix, sizeof prefix, bytes);
    return result;
}

std::int32_t clsZlib::DecompressFile(const std::string& FilePathIn, const std::string& FilePathOut) {
    ByteArray bytes = readWholeFile(FilePathIn);
    if (bytes.size() < 4)
        throw platform::ArchiveError(FilePathIn + ": too short for a compressed file (" +
                                     std::to_string(bytes.size()) + " bytes)");
    const std::int32_t origSize = getLength(bytes.data());
    bytes.erase(bytes.begin(), bytes.begin() + 4);
    // The stored length is only a hint: the buffer never exceeds what the stream can
    // inflate to.
    const std::int64_t bound = maxInflatedLength(static_cast<std::int64_t>(bytes.size()));
    // With 10 bytes of stream the bound is 10320, so a prefix of 50000 is cut to 10320. The cast
    // cannot overflow, as the bound is used only when it is below a 32-bit value.
    const std::int32_t result =
        DecompressByteArray(bytes, origSize > bound ? static_cast<std::int32_t>(bound) : origSize);
    // DecompressByteArray recorded the possibly reduced length; the property reports the one in
    // the file.
    originalSize_ = origSize;
    writeWholeFile(FilePathOut, nullptr, 0, bytes);
    return result;
}
