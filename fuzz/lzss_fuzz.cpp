// Fuzzes the LZSS expander. An input is a 3-byte real size (little-endian, so at most
// 16 MiB) followed by the stream. The expander's answer is checked against a plain
// model of the window that puts out one byte at a time: the same result, the same
// number of bytes, the same bytes when expanded and none otherwise, and a buffer no
// larger than the stream can justify. An expanded entry (up to 64 KiB) is encoded
// again by the test encoder and must come back the same. Findings: a crash, a hang, a leak, any
// difference from the model.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "lzss.h"
#include "lzss_encoder.h"

namespace {

struct Model {
    LzssResult result;
    std::string bytes;
};

// The stream as the format describes it, one bit and one byte at a time.
Model expandByModel(const std::uint8_t* in, std::size_t n, std::int64_t realSize) {
    std::size_t bit = 0;
    auto take = [&](unsigned count, std::uint32_t& value) {
        if (n * 8 - bit < count) return false;
        value = 0;
        for (unsigned i = 0; i < count; ++i, ++bit) value = (value << 1) | ((in[bit / 8] >> (7 - bit % 8)) & 1);
        return true;
    };
    std::vector<unsigned char> window(4096, 0);
    std::size_t at = 1;
    std::string out;
    auto put = [&](unsigned char b) {
        if (static_cast<std::int64_t>(out.size()) >= realSize) return false;
        out.push_back(static_cast<char>(b));
        window[at] = b;
        at = (at + 1) % 4096;
        return true;
    };
    for (;;) {
        std::uint32_t flag = 0, value = 0, length = 0;
        if (n * 8 - bit < 9) return {LzssResult::NoEndMark, out};
        take(1, flag);
        if (flag) {
            take(8, value);
            if (!put(static_cast<unsigned char>(value))) return {LzssResult::TooLong, out};
            continue;
        }
        if (!take(12, value)) return {LzssResult::NoEndMark, out};
        if (value == 0) {
            const auto produced = static_cast<std::int64_t>(out.size());
            if (produced < realSize) return {LzssResult::TooShort, out};
            if (produced > realSize) return {LzssResult::TooLong, out};
            return {LzssResult::Expanded, out};
        }
        if (!take(4, length)) return {LzssResult::NoEndMark, out};
        // A copy that does not fit is refused before any of its bytes goes out.
        if (static_cast<std::int64_t>(out.size() + length + 2) > realSize) return {LzssResult::TooLong, out};
        for (std::uint32_t i = 0; i < length + 2; ++i) put(window[(value + i) % 4096]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::int64_t realSize = data[0] | (data[1] << 8) | (data[2] << 16);
    const std::uint8_t* stream = data + 3;
    const std::size_t n = size - 3;

    clsZlib::ByteArray out;
    const LzssOutcome got = LzssExpand(stream, n, realSize, out);
    const Model want = expandByModel(stream, n, realSize);
    fuzz::check(got.Result == want.result, "the expander's result differs from the model's");
    fuzz::check(got.Produced == static_cast<std::int64_t>(want.bytes.size()),
                "the expander put out another number of bytes than the model");
    const std::int64_t justified = std::min(realSize, LzssMaxExpandedLength(static_cast<std::int64_t>(n)));
    fuzz::check(out.capacity() <= static_cast<std::size_t>(justified), "the buffer grew past what the stream can give");
    if (!got.ok()) {
        fuzz::check(out.empty(), "a damaged stream left bytes behind");
        return 0;
    }
    fuzz::check(std::string(out.begin(), out.end()) == want.bytes, "the expanded bytes differ from the model's");
    if (want.bytes.size() > 65536) return 0;  // the test encoder is slow on large entries
    const std::string again = lzssCompress(want.bytes);
    clsZlib::ByteArray back;
    const LzssOutcome round = LzssExpand(reinterpret_cast<const unsigned char*>(again.data()), again.size(),
                                         realSize, back);
    fuzz::check(round.ok() && std::string(back.begin(), back.end()) == want.bytes,
                "the test encoder's stream of an expanded entry does not expand back");
    return 0;
}
