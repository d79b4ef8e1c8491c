/*
 * Runs the same bytes through the platform's codecs and through zlib and compares the two
 * outcomes, with zlib as the oracle. The inputs come from two repeatable generators; for the
 * inflate tests zlib packs them, and the streams are then cut short, damaged or extended before
 * both sides unpack them at several capacities. One Outcome holds the code and bytes of a run, so
 * a single comparison covers failures as well as successes. The TEST_P cases run once per
 * available back end, while the streaming inflater and the checksum are tested once.
 */
#include <gtest/gtest.h>

#include <random>
#include <zlib.h>

#include "deflate_codec.h"

// Every back end of the build against zlib's own uncompress and compress2: the same
// result code, the same produced length and the same bytes, on sound streams, on every
// cut and every damage of them, and with buffers too small.
using platform::DeflateBackend;

namespace {

struct Outcome {
    int Code;
    std::string Bytes;  // the produced bytes
    bool operator==(const Outcome&) const = default;
};

// GoogleTest prints a mismatch through this operator; it gives only the length, so two outcomes
// that differ in content alone print alike.
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    return os << "code " << o.Code << ", " << o.Bytes.size() << " bytes";
}

const unsigned char* u8(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// n goes in as the capacity and comes back as the produced length. The bytes are taken whatever
// the code is, so the partial output of a failing stream is compared too. The spare byte keeps the
// buffer non-empty at capacity 0.
Outcome zlibUncompress(const std::string& in, std::size_t capacity) {
    std::string out(capacity + 1, '\0');
    uLongf n = static_cast<uLongf>(capacity);
    const int code = uncompress(reinterpret_cast<Bytef*>(out.data()), &n, u8(in), static_cast<uLong>(in.size()));
    return {code, out.substr(0, n)};
}

Outcome codecUncompress(platform::DeflateCodec& codec, const std::string& in, std::size_t capacity) {
    std::string out(capacity + 1, '\0');
    std::size_t n = capacity;
    const int code = codec.uncompress(reinterpret_cast<unsigned char*>(out.data()), &n, u8(in), in.size());
    return {code, out.substr(0, n)};
}

// The buffer starts at zlib's worst-case size, so only a bad level could make this fail, and is
// then trimmed to the real length.
std::string zlibStream(const std::string& data, int level) {
    std::string out(compressBound(static_cast<uLong>(data.size())), '\0');
    uLongf n = static_cast<uLongf>(out.size());
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &n, u8(data), static_cast<uLong>(data.size()), level),
              Z_OK);
    out.resize(n);
    return out;
}

// Compressible and repeatable: the 14 characters of the literal repeat, raised by 0 to 4 in turn
// for each run of 61 bytes. At i = 61, index 61 % 14 = 5 is the space, and adding 61 / 61 = 1
// makes it '!'.
std::string text(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>("relic archive "[i % 14] + (i / 61) % 5));
    return s;
}

// The generator is seeded afresh on each call, so equal lengths give equal bytes; the
// deflateFitting test relies on this to recognise its noise input.
std::string noise(std::size_t n) {
    std::mt19937 rng(7);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

class DeflateCodecBackend : public testing::TestWithParam<DeflateBackend> {};

// GoogleTest accepts only letters, digits and underscores here, and no duplicates, so each back
// end's name() has to keep to that.
std::string backendName(const testing::TestParamInfo<DeflateBackend>& info) {
    return std::string(platform::makeDeflateCodec(info.param)->name());
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Backends, DeflateCodecBackend, testing::ValuesIn(platform::availableDeflateBackends()),
                         backendName);

TEST_P(DeflateCodecBackend, InflatesEveryCutAndDamageAsZlibDoes) {
    const auto codec = platform::makeDeflateCodec(GetParam());
    struct Source {
        const char* name;
        std::string data;
        int level;
        // Every input runs at six capacities on both sides, so the step bounds the work: 17 over a
        // stream of about 3000 bytes leaves some 177 cuts and as many flips.
        std::size_t step;  // every step-th cut and damaged byte
    } sources[] = {
        {"text, level 9", text(5000), 9, 1},
        {"text, level 1", text(20000), 1, 3},
        {"noise, level 6 (stored blocks)", noise(3000), 6, 17},
        {"level 0", text(2000), 0, 7},
        {"nothing", "", 6, 1},
    };
    for (const Source& s : sources) {
        const std::string stream = zlibStream(s.data, s.level);
        std::vector<std::pair<std::string, std::string>> inputs{{"sound", stream}, {"trailing bytes", stream + "xyz"}};
        for (std::size_t cut = 0; cut < stream.size(); cut += s.step)
            inputs.emplace_back("cut at " + std::to_string(cut), stream.substr(0, cut));
        for (std::size_t at = 0; at < stream.size(); at += s.step) {
            std::string damaged = stream;
            // The flipped bit moves with the position: byte 10 has bit 10 % 8 = 2 flipped.
            damaged[at] = static_cast<char>(damaged[at] ^ (1 << (at % 8)));
            inputs.emplace_back("bit flipped at " + std::to_string(at), damaged);
        }
        const std::size_t n = s.data.size();
        for (const auto& [what, input] : inputs)
            for (std::size_t capacity : {n, n + n / 100 + 12, n ? n - 1 : 0, n / 2, std::size_t{1}, std::size_t{0}})
                ASSERT_EQ(codecUncompress(*codec, input, capacity), zlibUncompress(input, capacity))
                    << s.name << ", " << what << ", capacity " << capacity;
    }
}

// The stream fed in pieces of every size from 1 byte up: uncompress's result, length
// and bytes, on the same cuts and damages and capacities.
TEST(StreamInflater, InflatesInPiecesAsUncompressDoes) {
    std::mt19937 rng(3);
    struct Source {
        std::string data;
        int level;
    } sources[] = {{text(30000), 9}, {noise(5000), 6}, {text(3000), 0}, {"", 6}};
    for (const Source& s : sources) {
        const std::string stream = zlibStream(s.data, s.level);
        std::vector<std::string> inputs{stream, stream + "after"};
        // The step keeps this to at most 40 cuts: a stream of 3000 bytes gives 1 + 75 = 76, hence
        // 40 cuts, the first of them empty.
        for (std::size_t cut = 0; cut < stream.size(); cut += 1 + stream.size() / 40) inputs.push_back(stream.substr(0, cut));
        for (std::size_t at = 0; at < stream.size(); at += 1 + stream.size() / 40) {
            std::string damaged = stream;
            damaged[at] = static_cast<char>(damaged[at] ^ 0x24);
            inputs.push_back(damaged);
        }
        const std::size_t n = s.data.size();
        for (const std::string& input : inputs)
            for (std::size_t capacity : {n + n / 100 + 12, n + 1, n > 1 ? n - 1 : 1, n / 3 + 1, std::size_t{1}}) {
                platform::StreamInflater inflater(capacity);
                Outcome got{platform::StreamInflater::kMore, ""};
                const std::size_t piece = 1 + rng() % 700;
                // Ends only when feed returns something other than kMore. Once the input is used
                // up, take is 0 and the last-piece flag stays true, so feed must give a final code
                // then or the loop would not end. An empty input reaches that state on its first
                // call.
                for (std::size_t at = 0; got.Code == platform::StreamInflater::kMore;) {
                    const std::size_t take = std::min(piece, input.size() - at);
                    got.Code = inflater.feed(
                        u8(input) + at, take, at + take == input.size(),
                        [](void* out, const unsigned char* p, std::size_t k) {
                            static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(p), k);
                        },
                        &got.Bytes);
                    at += take;
                }
                // The inflater's own count must match what the callback received, on failed
                // streams too.
                EXPECT_EQ(inflater.produced(), got.Bytes.size());
                ASSERT_EQ(got, zlibUncompress(input, capacity))
                    << input.size() << " bytes, capacity " << capacity << ", pieces of " << piece;
            }
    }
}

// Too small a buffer, and levels zlib refuses: zlib's code, length and bytes.
TEST_P(DeflateCodecBackend, CompressFailuresAreZlibs) {
    const auto codec = platform::makeDeflateCodec(GetParam());
    const std::string data = text(4000);
    const std::size_t streamLength = zlibStream(data, 6).size();
    struct Case {
        std::size_t capacity;
        // One byte less than zlib's stream is the tightest failing capacity. The last three have
        // ample room for 4000 bytes, so only the level can fail; -2 is used because zlib takes -1
        // as its default level.
        int level;
    } cases[] = {{0, 6}, {1, 6}, {10, 6}, {streamLength - 1, 6}, {5000, 10}, {5000, -2}, {5000, 99}};
    for (const Case& c : cases) {
        std::string mine(c.capacity + 1, '\0'), zlibs(c.capacity + 1, '\0');
        std::size_t n = c.capacity;
        uLongf zn = static_cast<uLongf>(c.capacity);
        const int code = codec->compress2(reinterpret_cast<unsigned char*>(mine.data()), &n, u8(data), data.size(), c.level);
        const int zcode =
            compress2(reinterpret_cast<Bytef*>(zlibs.data()), &zn, u8(data), static_cast<uLong>(data.size()), c.level);
        // Both buffers start zeroed, so bytes neither side wrote compare equal. The extra
        // parentheses keep the macro from splitting the braces at their commas.
        EXPECT_EQ((Outcome{code, mine.substr(0, n)}), (Outcome{zcode, zlibs.substr(0, zn)}))
            << "capacity " << c.capacity << ", level " << c.level;
    }
}

// deflateFitting: the stream when it fits (readable by zlib, the same as compress2's),
// 0 when it does not.
TEST_P(DeflateCodecBackend, DeflateFittingGivesTheStreamOrNothing) {
    const auto codec = platform::makeDeflateCodec(GetParam());
    for (const std::string& data : {text(9000), noise(9000)}) {
        // One byte shorter than the data, so a stream counts as fitting only if it saves space.
        // Noise cannot: stored blocks and the zlib wrapper make it longer than 9000 bytes.
        std::string out(data.size() - 1, '\0');
        const std::size_t n = codec->deflateFitting(reinterpret_cast<unsigned char*>(out.data()), out.size(), u8(data),
                                                    data.size(), 6);
        if (data == noise(9000)) {
            EXPECT_EQ(n, 0u);
            continue;
        }
        ASSERT_GT(n, 0u);
        out.resize(n);
        EXPECT_EQ(zlibUncompress(out, data.size()), (Outcome{Z_OK, data}));
        std::string again(data.size() + 100, '\0');
        std::size_t m = again.size();
        ASSERT_EQ(codec->compress2(reinterpret_cast<unsigned char*>(again.data()), &m, u8(data), data.size(), 6), 0);
        EXPECT_EQ(again.substr(0, m), out);
    }
}

TEST(DeflateCodec, Crc32IsZlibs) {
    for (const std::string& data : {std::string(), std::string("a"), text(100000), noise(777)}) {
        const auto zcrc = static_cast<std::uint32_t>(crc32(0, u8(data), static_cast<uInt>(data.size())));
        EXPECT_EQ(platform::crc32Of(data.data(), data.size()), zcrc) << data.size();
        // The checksum of the first half seeds that of the second, which must equal the checksum
        // in one go. For "a" the half is 0, so an empty first part has to yield the normal
        // starting value.
        const std::size_t half = data.size() / 2;
        EXPECT_EQ(platform::crc32Of(data.data() + half, data.size() - half, platform::crc32Of(data.data(), half)), zcrc);
    }
}
