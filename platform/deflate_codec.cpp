/*
 * Wraps zlib as a whole-buffer codec and as a piecewise inflater, and chooses between back ends at
 * build time. ZlibCodec passes each call to zlib's function of the same name after checking that
 * the lengths fit zlib's types. StreamInflater keeps a z_stream between calls to feed, which
 * pushes input through a fixed buffer to the caller's sink until a final result is reached. The
 * factory functions and crc32Of go to libdeflate where TARROCK_HAVE_LIBDEFLATE is set.
 */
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
    // Throws rather than letting the cast drop high bits: with a 32-bit uLong, a length of 2^32 +
    // 5 would otherwise become 5. Output capacities pass through here too.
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
        // A zlib stream has at least a header and a checksum, so 0 cannot be mistaken for a
        // length.
        return compress2(dst, &produced, src, n, level) == Z_OK ? produced : 0;
    }
};

}  // namespace

// Defined here so that the header needs no zlib.h. The 64 KiB output buffer lives on the heap with
// it, not on the stack of feed.
struct StreamInflater::State {
    z_stream Stream{};
    bool Ready = false;
    unsigned char Out[1 << 16];
};

StreamInflater::StreamInflater(std::size_t capacity) : state_(std::make_unique<State>()), capacity_(capacity) {
    state_->Ready = inflateInit(&state_->Stream) == Z_OK;
    // The constructor does not throw for this; the result is kept and the first feed returns it.
    if (!state_->Ready) result_ = Z_MEM_ERROR;
}

StreamInflater::~StreamInflater() {
    // inflateEnd belongs only to a stream that inflateInit set up.
    if (state_->Ready) inflateEnd(&state_->Stream);
}

// As uncompress does: inflate until it makes no more progress, the output never
// passing the capacity; then the same mapping of zlib's codes to its result.
int StreamInflater::feed(const unsigned char* data, std::size_t n, bool last, Sink sink, void* context) {
    // Once a final result is set, further input is ignored and the sink is not called again.
    if (result_ != kMore) return result_;
    z_stream& z = state_->Stream;
    static const Bytef none = 0;
    z.next_in = const_cast<Bytef*>(data ? data : &none);
    while (true) {
        // avail_in is a 32-bit uInt, so a larger piece goes in slices of at most 1 GiB. next_in is
        // set once before the loop, as zlib advances it itself.
        const uInt in = n > 0x40000000u ? 0x40000000u : static_cast<uInt>(n);
        z.avail_in = in;
        const std::size_t room = capacity_ - produced_;
        z.next_out = state_->Out;
        // Offers at most one buffer and never more than the capacity leaves: with a capacity of
        // 100000, a full first pass takes 65536 bytes and the next is offered 34464.
        z.avail_out = static_cast<uInt>(room < sizeof state_->Out ? room : sizeof state_->Out);
        const uInt outBefore = z.avail_out;
        const int err = ::inflate(&z, Z_NO_FLUSH);
        const std::size_t wrote = outBefore - z.avail_out;
        // Subtracts only what zlib consumed; the unread rest of the slice is offered again on the
        // next pass.
        n -= in - z.avail_in;
        if (wrote > 0) {
            sink(context, state_->Out, wrote);
            produced_ += wrote;
        }
        if (err == Z_OK) continue;
        if (err == Z_STREAM_END) return result_ = Z_OK;
        if (err == Z_NEED_DICT) return result_ = Z_DATA_ERROR;
        if (err != Z_BUF_ERROR) return result_ = err;
        // No progress: the room ran out (-5), or the input did (-3 when none follows).
        if (produced_ == capacity_) return result_ = Z_BUF_ERROR;
        if (z.avail_in == 0 && n > 0) continue;  // the next slice of a piece over 1 GiB
        // The piece is used up and more will follow. result_ stays kMore and the z_stream holds
        // its place for the next call.
        if (z.avail_in == 0 && !last) return kMore;
        return result_ = Z_DATA_ERROR;
    }
}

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
    // Reached when Libdeflate is asked for in a build that lacks it.
    throw std::invalid_argument("this build has no libdeflate");
}

std::uint32_t crc32Of(const void* data, std::size_t n, std::uint32_t crc) {
#if TARROCK_HAVE_LIBDEFLATE
    return libdeflateCrc32(crc, data, n);
#else
    const auto* p = static_cast<const Bytef*>(data);
    while (n > 0) {  // crc32's length is 32 bits
        // The checksum of each slice is the starting value for the next, so slicing does not
        // change the result.
        const uInt take = n > 0x40000000u ? 0x40000000u : static_cast<uInt>(n);
        crc = static_cast<std::uint32_t>(::crc32(crc, p, take));
        p += take;
        n -= take;
    }
    return crc;
#endif
}

}  // namespace platform
