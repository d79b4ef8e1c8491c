#pragma once
// The viewer's one-shot compression class: compress2 and uncompress on whole byte
// arrays, strings and files, replacing the argument in place, and the lengths of the
// last operation in two properties. Result codes are zlib's own, passed through
// unchanged (0 success, -2 bad level, -3 damaged stream, -4 no memory, -5 output larger
// than the work buffer). The deflate back end is the build's (platform::DeflateCodec:
// libdeflate on Linux, zlib on Windows); results and lengths are zlib's on either.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "deflate_codec.h"

// An allocator that leaves new bytes uninitialised: a buffer about to be filled by a
// read or by zlib is not cleared first.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) {}
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

class clsZlib {
public:
    // The byte array of the in-place operations: zero-based, its length its size.
    using ByteArray = std::vector<unsigned char, UninitialisedAllocator<unsigned char>>;

    // Class_Initialize: both properties 0; the build's deflate back end, or the one named.
    clsZlib();
    explicit clsZlib(platform::DeflateBackend backend);
    clsZlib(clsZlib&&) noexcept;
    clsZlib& operator=(clsZlib&&) noexcept;
    ~clsZlib();

    // The back end behind the calls.
    platform::DeflateCodec& codec() { return *codec_; }

    // Deflates TheData in place at CompressionLevel. TheData is replaced by what
    // compress2 left in the work buffer also when the result is not 0.
    // OriginalSize := input length, CompressedSize := output length.
    std::int32_t CompressByteArray(ByteArray& TheData, std::int32_t CompressionLevel);
    // The same on the bytes of a string.
    std::int32_t CompressString(std::string& TheString, std::int32_t CompressionLevel);
    // Inflates the zlib stream in TheData in place into a work buffer sized for OrigSize
    // (see workCapacity). TheData is replaced by the produced bytes also when the result
    // is not 0. OriginalSize := OrigSize, CompressedSize := input length.
    std::int32_t DecompressByteArray(ByteArray& TheData, std::int32_t OrigSize);
    // The same on a string, except that CompressedSize := the inflated length.
    std::int32_t DecompressString(std::string& TheString, std::int32_t OrigSize);
    // Deflates the whole file FilePathIn into FilePathOut as a length-prefixed file:
    // the input length as 4 bytes little-endian, then the zlib stream. The file is
    // written whatever the result. Throws IoError when a file cannot be read or written.
    std::int32_t CompressFile(const std::string& FilePathIn, const std::string& FilePathOut,
                              std::int32_t CompressionLevel);
    // Inflates a length-prefixed file into FilePathOut, written whatever the result.
    // Throws IoError as CompressFile, ArchiveError for a file shorter than its prefix.
    std::int32_t DecompressFile(const std::string& FilePathIn, const std::string& FilePathOut);

    // The two properties; the writes store the value without any check.
    std::int32_t CompressedSize() const { return compressedSize_; }
    void CompressedSize(std::int32_t value) { compressedSize_ = value; }
    std::int32_t OriginalSize() const { return originalSize_; }
    void OriginalSize(std::int32_t value) { originalSize_ = value; }

    // The capacity rule: n + 1 % of n + 12, in double precision, rounded to the nearest
    // whole number (halves to even). Throws AppError when it leaves the 32-bit signed
    // range or is negative.
    static std::int32_t workCapacity(std::int64_t n);
    // The longest output a zlib stream of n bytes can inflate to (deflate's best ratio
    // is 1032 to 1); a caller that trusts no stored length sizes buffers by it.
    static std::int64_t maxInflatedLength(std::int64_t n) { return n * 1032; }

    // Sets data's length to n for filling. A buffer that must grow, or that is more than
    // 8 MiB larger than needed, is released first: the old and the new block are never
    // held together, nothing is copied, and one large entry does not leave two large
    // buffers behind.
    static void resizeForFill(ByteArray& data, std::size_t n) {
        if (data.capacity() < n || data.capacity() - n > kKeptBytes) ByteArray().swap(data);
        data.resize(n);
    }
    // Releases data's block when it is larger than kKeptBytes: a buffer kept between
    // entries (one per thread) is never a large one. The class's own work buffer is
    // kept up to the same size.
    static constexpr std::size_t kKeptBytes = std::size_t{2} << 20;
    static void trimBuffer(ByteArray& data) {
        if (data.capacity() > kKeptBytes) ByteArray().swap(data);
    }

private:
    std::unique_ptr<platform::DeflateCodec> codec_;
    std::int32_t compressedSize_ = 0;
    std::int32_t originalSize_ = 0;
    // Work buffer kept between calls (up to kKeptBytes) so that extracting many entries
    // does not fault in fresh pages for each one.
    ByteArray work_;
};
