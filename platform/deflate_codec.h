#pragma once
// Whole-buffer zlib streams (RFC 1950): deflating and inflating in one call each. Two
// back ends sit behind one interface: zlib itself, and libdeflate where the build has
// it (several times faster on whole buffers). Whichever runs, the calls keep zlib's
// contract: compress2's and uncompress's result codes and produced lengths, and on
// failure the very bytes zlib leaves (a failed libdeflate call is replayed through
// zlib, which costs time only on damaged input or a buffer too small). Successful
// inflation gives the same bytes on both; deflated streams differ in their bytes
// between back ends (each is deterministic: the same input and level give the same
// stream every time). A codec is used by one thread at a time; threads each take one.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace platform {

enum class DeflateBackend { Zlib, Libdeflate };

class DeflateCodec {
public:
    virtual ~DeflateCodec() = default;

    virtual DeflateBackend backend() const = 0;
    std::string_view name() const { return backend() == DeflateBackend::Zlib ? "zlib" : "libdeflate"; }

    // compress2: deflates n bytes of src at level (-1 for zlib's default, 0 to 9) into
    // dst, whose capacity *produced holds on entry; on return *produced is the stream's
    // length (0 for a bad level). Returns 0, -2 for a level outside -1..9, -4 when memory
    // runs out, -5 when the stream does not fit (dst then holds its first bytes).
    virtual int compress2(unsigned char* dst, std::size_t* produced, const unsigned char* src, std::size_t n,
                          int level) = 0;
    // uncompress: inflates the zlib stream in n bytes of src into dst, whose capacity
    // *produced holds on entry; on return *produced is the number of bytes written.
    // Returns 0, -3 for bytes that are no complete, sound stream, -4 when memory runs
    // out, -5 when the output does not fit (dst then holds its first capacity bytes).
    virtual int uncompress(unsigned char* dst, std::size_t* produced, const unsigned char* src,
                           std::size_t n) = 0;
    // Deflates n bytes of src at level (0 to 9) into dst when the stream fits in
    // capacity bytes: returns its length, or 0 when it does not fit. The stream is the
    // same as compress2's. No replay: a caller that stores what does not shrink
    // passes capacity n - 1 and pays for one attempt only.
    virtual std::size_t deflateFitting(unsigned char* dst, std::size_t capacity, const unsigned char* src,
                                       std::size_t n, int level) = 0;
};

// One zlib stream inflated as it comes, in pieces of any size, with the results, the
// lengths and the bytes uncompress would give into a buffer of capacity bytes (zlib
// itself works here, on every build): for an entry too large to hold whole.
class StreamInflater {
public:
    explicit StreamInflater(std::size_t capacity);  // capacity from 1
    ~StreamInflater();
    StreamInflater(const StreamInflater&) = delete;
    StreamInflater& operator=(const StreamInflater&) = delete;

    // Where the inflated bytes go, in pieces, in order.
    using Sink = void (*)(void* context, const unsigned char* data, std::size_t n);

    // Takes the next n bytes of the stream (last: none follow) and hands what they
    // inflate to to sink. Returns kMore while the stream wants more bytes; otherwise
    // the result uncompress gives (0, -3, -4, -5), the same on every later call.
    static constexpr int kMore = 1;
    int feed(const unsigned char* data, std::size_t n, bool last, Sink sink, void* context);
    // The bytes handed to the sink so far.
    std::size_t produced() const { return produced_; }

private:
    struct State;
    std::unique_ptr<State> state_;
    std::size_t capacity_;
    std::size_t produced_ = 0;
    int result_ = kMore;
};

// The back end this build uses for its archives: libdeflate where built with it,
// zlib otherwise.
DeflateBackend defaultDeflateBackend();
// Every back end this build has, the default first.
std::vector<DeflateBackend> availableDeflateBackends();
// A codec of the default back end, or of the one named (which must be available).
std::unique_ptr<DeflateCodec> makeDeflateCodec();
std::unique_ptr<DeflateCodec> makeDeflateCodec(DeflateBackend backend);

// CRC-32 (the one of zlib and ZIP) of n bytes, continuing from crc (0 to start).
std::uint32_t crc32Of(const void* data, std::size_t n, std::uint32_t crc = 0);

}  // namespace platform
