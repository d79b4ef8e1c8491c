#include "deflate_codec.h"

#include <limits>
#include <stdexcept>
#include <zlib.h>

namespace platform {

#if TARROCK_HAVE_LIBDEFLATE
// deflate_libdeflate.cpp, built only with libdeflate.
std::unique_ptr<DeflateCodec> makeLibdeflateCodec();
std::uint32_t libdeflateCrc32(std::uint32_t crc, const void* data, std::size_t n);
#endif

namespace {

// zlib wants a valid pointer even for zero bytes.
const Bytef* source(const unsigned char* p) {
    static const Bytef none = 0;
    return p ? p : &none;
}

// Lengths here come from 32-bit fields; zlib's uLong is 32 bits on Windows.
uLong zlibLength(std::size_t n) {
    if (n > std::numeric_limits<uLong>::max()) throw std::length_error("a buffer beyond zlib's length range");
    return static_cast<uLong>(n);
}

class ZlibCodec final : public DeflateCodec {
public:
    DeflateBackend backend() const override { return DeflateBackend::Zlib; }

    int compress2(unsigned char* dst, std::size_t* produced, const unsigned char* src, std::size_t n,
                  int level) override {
        uLongf length = zlibLength(*produced);
        const int result = ::compress2(dst, &length, source(src), zlibLength(n), level);
        *produced = length;
        return result;
    }

    int uncompress(unsigned char* dst, std::size_t* produced, const unsigned char* src, std::size_t n) override {
        uLongf length = zlibLength(*produced);
        const int result = ::uncompress(dst, &length, source(src), zlibLength(n));
        *produced = length;
        return result;
    }

    std::size_t deflateFitting(unsigned char* dst, std::size_t capacity, const unsigned char* src, std::size_t n,
                               int level) override {
        std::size_t produced = capacity;
        return compress2(dst, &produced, src, n, level) == Z_OK ? produced : 0;
    }
};

}  // namespace

DeflateBackend defaultDeflateBackend() {
#if TARROCK_HAVE_LIBDEFLATE
    return DeflateBackend::Libdeflate;
#else
    return DeflateBackend::Zlib;
#endif
}

std::vector<DeflateBackend> availableDeflateBackends() {
#if TARROCK_HAVE_LIBDEFLATE
    return {DeflateBackend::Libdeflate, DeflateBackend::Zlib};
#else
    return {DeflateBackend::Zlib};
#endif
}

std::unique_ptr<DeflateCodec> makeDeflateCodec() { return makeDeflateCodec(defaultDeflateBackend()); }

std::unique_ptr<DeflateCodec> makeDeflateCodec(DeflateBackend backend) {
#if TARROCK_HAVE_LIBDEFLATE
    if (backend == DeflateBackend::Libdeflate) return makeLibdeflateCodec();
#endif
    if (backend == DeflateBackend::Zlib) return std::make_unique<ZlibCodec>();
    throw std::invalid_argument("this build has no libdeflate");
}

std::uint32_t crc32Of(const void* data, std::size_t n, std::uint32_t crc) {
#if TARROCK_HAVE_LIBDEFLATE
    return libdeflateCrc32(crc, data, n);
#else
    const auto* p = static_cast<const Bytef*>(data);
    while (n > 0) {  // crc32's length is 32 bits
        const uInt take = n > 0x40000000u ? 0x40000000u : static_cast<uInt>(n);
        crc = static_cast<std::uint32_t>(::crc32(crc, p, take));
        p += take;
        n -= take;
    }
    return crc;
#endif
}

}  // namespace platform
