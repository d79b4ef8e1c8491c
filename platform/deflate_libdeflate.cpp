// The libdeflate back end of DeflateCodec: whole-buffer calls, with every failure
// replayed through zlib so that results, lengths and bytes stay zlib's own.
#include <array>
#include <libdeflate.h>

#include "deflate_codec.h"

namespace platform {

std::unique_ptr<DeflateCodec> makeLibdeflateCodec();
std::uint32_t libdeflateCrc32(std::uint32_t crc, const void* data, std::size_t n);

namespace {

constexpr int kZlibDefaultLevel = 6;  // what zlib's level -1 stands for

class LibdeflateCodec final : public DeflateCodec {
public:
    // Zlib is named explicitly: the default back end here is this class, and asking for it would
    // construct codecs without end.
    LibdeflateCodec() : zlib_(makeDeflateCodec(DeflateBackend::Zlib)) {}
    ~LibdeflateCodec() override {
        // Levels never used are still null, which libdeflate's free functions accept.
        for (libdeflate_compressor* c : compressors_) libdeflate_free_compressor(c);
        libdeflate_free_decompressor(decompressor_);
    }
    LibdeflateCodec(const LibdeflateCodec&) = delete;
    LibdeflateCodec& operator=(const LibdeflateCodec&) = delete;

    DeflateBackend backend() const override { return DeflateBackend::Libdeflate; }

    int compress2(unsigned char* dst, std::size_t* produced, const unsigned char* src, std::size_t n,
                  int level) override {
        if (level == -1) level = kZlibDefaultLevel;
        // Also keeps the level within the ten slots that compressor() indexes.
        if (level < 0 || level > 9) {
            *produced = 0;
            return -2;
        }
        libdeflate_compressor* c = compressor(level);
        if (!c) {
            *produced = 0;
            return -4;
        }
        static const unsigned char none = 0;
        if (!src) src = &none;
        const std::size_t length = libdeflate_zlib_compress(c, src, n, dst, *produced);
        // libdeflate returns 0 when the stream does not fit. *produced still holds the capacity,
        // as it was passed by value, so zlib starts from the caller's original arguments.
        if (length == 0) return zlib_->compress2(dst, produced, src, n, level);
        *produced = length;
        return 0;
    }

    int uncompress(unsigned char* dst, std::size_t* produced, const unsigned char* src, std::size_t n) override {
        // Made on first use. If that fails, this call goes to zlib and the next one tries again.
        if (!decompressor_) decompressor_ = libdeflate_alloc_decompressor();
        // Kept apart from *produced, which must still be the capacity if zlib takes over. Passing
        // its address also lets libdeflate accept output shorter than the buffer.
        std::size_t length = 0;
        if (decompressor_ && src &&
            libdeflate_zlib_decompress(decompressor_, src, n, dst, *produced, &length) == LIBDEFLATE_SUCCESS) {
            *produced = length;
            return 0;
        }
        return zlib_->uncompress(dst, produced, src, n);
    }

    std::size_t deflateFitting(unsigned char* dst, std::size_t capacity, const unsigned char* src, std::size_t n,
                               int level) override {
        // Unlike compress2, -1 is not translated here and gives 0.
        if (level < 0 || level > 9) return 0;
        libdeflate_compressor* c = compressor(level);
        // 0 also stands for a compressor that could not be allocated.
        return c ? libdeflate_zlib_compress(c, src, n, dst, capacity) : 0;
    }

private:
    // One compressor per level used, kept for the codec's life (they are costly to make).
    libdeflate_compressor* compressor(int level) {
        // A reference into the array, so the assignment below stores the new compressor for later
        // calls.
        libdeflate_compressor*& c = compressors_[static_cast<std::size_t>(level)];
        if (!c) c = libdeflate_alloc_compressor(level);
        return c;
    }

    std::unique_ptr<DeflateCodec> zlib_;
    std::array<libdeflate_compressor*, 10> compressors_{};
    libdeflate_decompressor* decompressor_ = nullptr;
};

}  // namespace

std::unique_ptr<DeflateCodec> makeLibdeflateCodec() { return std::make_unique<LibdeflateCodec>(); }

std::uint32_t libdeflateCrc32(std::uint32_t crc, const void* data, std::size_t n) {
    // libdeflate_crc32 returns its initial value for a null buffer whatever crc is, so an empty
    // input returns crc here instead.
    return n ? libdeflate_crc32(crc, data, n) : crc;
}

}  // namespace platform
