/*
 * Checks LzssExpand against streams built in two ways: token by token with LzssStreamWriter, and
 * from whole data with lzssCompress. Most tests go through expand, which hands back the outcome
 * and the bytes together so that both can be compared. The cases rest on a window of 4096
 * positions that starts as zeros and takes its first byte at position 1; a copy names a window
 * position, not a distance back. A damaged stream must give its kind of damage, the count of bytes
 * reached before it, and no output.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "lzss.h"
#include "lzss_encoder.h"

namespace {

struct Expanded {
    LzssOutcome outcome;
    std::string bytes;
};

// realSize is passed on unchanged, even when negative or wrong for the stream, because the damage
// cases depend on it.
Expanded expand(const std::string& stream, std::int64_t realSize) {
    clsZlib::ByteArray out(3, 'x');  // a reused buffer: its old bytes must not show
    Expanded e;
    e.outcome = LzssExpand(reinterpret_cast<const unsigned char*>(stream.data()), stream.size(), realSize, out);
    e.bytes.assign(out.begin(), out.end());
    return e;
}

std::string zeros(std::size_t n) { return std::string(n, '\0'); }

// Bytes that mix runs, repeats at every distance and noise, so that an encoder finds
// copies of every length, overlapping ones and ones that wrap the window.
std::string mixed(std::size_t n, unsigned seed) {
    // A fixed seed repeats the same data on every run of one build, so a failing length can be run
    // again.
    std::mt19937 rng(seed);
    std::string out;
    while (out.size() < n) {
        // Values 2 and 3 both reach the default case, so about half the rounds repeat earlier
        // bytes. While out is still empty such a round adds nothing and the loop draws again.
        switch (rng() % 4) {
        case 0: out.append(1 + rng() % 40, static_cast<char>(rng())); break;
        case 1:
            for (int i = 1 + rng() % 20; i > 0; --i) out.push_back(static_cast<char>(rng()));
            break;
        default:
            if (!out.empty()) {
                // Distances reach 5000, beyond the 4096-byte window, so some repeats lie too far
                // back for a single copy to reach.
                const std::size_t back = 1 + rng() % std::min<std::size_t>(out.size(), 5000);
                const std::size_t length = 1 + rng() % 30;
                // The index is taken from the growing size, so the distance stays constant and the
                // source may run into bytes just added: back = 1 with length = 30 gives a run of
                // 30 equal bytes.
                for (std::size_t i = 0; i < length; ++i) out.push_back(out[out.size() - back]);
            }
        }
    }
    // The last round may overshoot n; the surplus is cut off.
    out.resize(n);
    return out;
}

}  // namespace

// Streams written token by token: what each expands to, and how each damaged one is named.
TEST(Lzss, StreamsExpandAsTheWindowSays) {
    struct Case {
        const char* name;
        std::function<void(LzssStreamWriter&)> tokens;
        // Damaged cases leave this empty, as their output must be, and so have to give realSize
        // and produced themselves.
        std::string expected;
        std::int64_t realSize = -1;  // -1: the expected size
        LzssResult result = LzssResult::Expanded;
        std::int64_t produced = -1;  // -1: the expected size
    };
    // The cast keeps a byte such as 0xff at 255 where char is signed.
    auto literals = [](LzssStreamWriter& w, const std::string& s) {
        for (char c : s) w.literal(static_cast<unsigned char>(c));
    };
    // To work out a case, place the literals from position 1. With "yz" at 1 and 2, copy(4095, 6)
    // reads zeros at 4095 and 0, then y and z, then positions 3 and 4, which hold the two zeros
    // this same copy has just written. A copy that would pass the real size counts for nothing:
    // after "a", copy(1, 4) with size 4 reports 1 byte produced, not 4.
    const std::vector<Case> cases = {
        {"only the end mark", [](LzssStreamWriter& w) { w.end(); }, ""},
        {"literals", [&](LzssStreamWriter& w) { literals(w, std::string("ab\0\xff", 4)); w.end(); },
         std::string("ab\0\xff", 4)},
        {"a copy overlapping its own output",
         [&](LzssStreamWriter& w) { literals(w, "a"); w.copy(1, 17); w.end(); }, std::string(18, 'a')},
        {"a two-byte pattern repeated by an overlapping copy",
         [&](LzssStreamWriter& w) { literals(w, "ab"); w.copy(1, 7); w.end(); }, "ababababa"},
        {"a copy of the initial zeros", [](LzssStreamWriter& w) { w.copy(100, 5); w.end(); }, zeros(5)},
        {"a copy from the write position reads the oldest byte",
         [&](LzssStreamWriter& w) { literals(w, "q"); w.copy(2, 3); w.end(); }, "q" + zeros(3)},
        {"a copy from 4095 wraps to 0 and 1",
         [&](LzssStreamWriter& w) { literals(w, "x"); w.copy(4095, 3); w.end(); }, "x" + zeros(2) + "x"},
        {"a copy that reads zeros, older bytes, then what it wrote itself",
         [&](LzssStreamWriter& w) { literals(w, "yz"); w.copy(4095, 6); w.end(); }, "yz" + zeros(2) + "yz" + zeros(2)},
        {"the end mark comes early", [&](LzssStreamWriter& w) { literals(w, "abc"); w.end(); }, "", 4,
         LzssResult::TooShort, 3},
        {"a literal past the real size", [&](LzssStreamWriter& w) { literals(w, "abc"); w.end(); }, "", 2,
         LzssResult::TooLong, 2},
        {"a copy past the real size", [&](LzssStreamWriter& w) { literals(w, "a"); w.copy(1, 4); w.end(); }, "", 4,
         LzssResult::TooLong, 1},
        {"no end mark", [&](LzssStreamWriter& w) { literals(w, "abc"); }, "", 3, LzssResult::NoEndMark, 3},
        {"a stream cut inside a copy", [&](LzssStreamWriter& w) { literals(w, "a"); w.bits(0x001, 13); }, "", 5,
         LzssResult::NoEndMark, 1},
        {"nothing at all", [](LzssStreamWriter&) {}, "", 0, LzssResult::NoEndMark, 0},
        {"less than a token", [&](LzssStreamWriter& w) { literals(w, "a"); w.bits(1, 1); }, "", 1,
         LzssResult::NoEndMark, 1},
        {"a stored size the stream cannot reach", [&](LzssStreamWriter& w) { literals(w, "ab"); w.end(); }, "",
         0x7FFFFFFF, LzssResult::TooShort, 2},
        {"a negative real size", [](LzssStreamWriter& w) { w.end(); }, "", -5, LzssResult::TooLong, 0},
    };
    for (const Case& c : cases) {
        LzssStreamWriter w;
        c.tokens(w);
        // Because -1 stands for the expected size here, the negative size case uses -5.
        const std::int64_t realSize = c.realSize == -1 ? static_cast<std::int64_t>(c.expected.size()) : c.realSize;
        const Expanded e = expand(w.bytes(), realSize);
        EXPECT_EQ(e.outcome.Result, c.result) << c.name;
        EXPECT_EQ(e.outcome.Produced, c.produced == -1 ? static_cast<std::int64_t>(c.expected.size()) : c.produced)
            << c.name;
        EXPECT_EQ(e.bytes, c.expected) << c.name;  // nothing of a damaged stream
        if (c.result == LzssResult::Expanded) {
            // The writer keeps its own record of what its tokens mean; this holds that record to
            // the hand-written text, since the random test below relies on it.
            EXPECT_EQ(w.expanded(), c.expected) << c.name;
        }
    }
}

TEST(Lzss, DamageIsNamed) {
    const struct {
        LzssOutcome outcome;
        const char* text;
    } cases[] = {
        {{LzssResult::TooLong, 40}, "its compressed stream gives more than its 40 bytes"},
        {{LzssResult::NoEndMark, 12}, "its compressed stream ends without its end mark after 12 of its 40 bytes"},
        {{LzssResult::TooShort, 39}, "its compressed stream ends after 39 of its 40 bytes"},
        {{LzssResult::Expanded, 40}, ""},
    };
    // The real size is an argument because the outcome holds just the result and the bytes
    // produced: 39 produced of 40 gives "after 39 of its 40 bytes".
    for (const auto& c : cases) EXPECT_EQ(c.outcome.damage(40), c.text);
}

// Random literals and copies of every position and length: any valid stream expands
// to what its tokens say, whatever wrote it. The outputs cross the window size several
// times, so copies wrap both the window and the write position.
TEST(Lzss, RandomTokenStreamsExpandToWhatTheyWrite) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        LzssStreamWriter w;
        const std::size_t target = 2000 + rng() % 12000;
        // The last token can pass the target by up to 16 bytes, so the real size is taken from the
        // writer below, not from target.
        while (w.expanded().size() < target) {
            // About one token in three is a literal. Copies start at 1 to 4095 and are 2 to 17
            // bytes long; position 0 is not drawn as a start, but copies running past 4095 still
            // read it.
            if (rng() % 3 == 0) w.literal(static_cast<unsigned char>(rng()));
            else w.copy(1 + rng() % 4095, 2 + rng() % 16);
        }
        w.end();
        const Expanded e = expand(w.bytes(), static_cast<std::int64_t>(w.expanded().size()));
        ASSERT_EQ(e.outcome.Result, LzssResult::Expanded) << seed;
        EXPECT_TRUE(e.bytes == w.expanded()) << seed;
    }
}

// The test encoder's streams of every length around the window size expand to their
// data, and every shorter piece of them is a stream without its end mark.
TEST(Lzss, EncodedDataOfEveryLengthAroundTheWindowRoundTrips) {
    // 17 to 19 lie around the longest copy used here, 17 bytes; 8191 to 8193 lie around two
    // windows, and 12289 is one byte past three.
    std::vector<std::size_t> lengths = {0, 1, 2, 3, 17, 18, 19, 8191, 8192, 8193, 12289};
    for (std::size_t n = 4080; n <= 4112; ++n) lengths.push_back(n);
    for (std::size_t n : lengths) {
        // Zeros are tried apart from the run of 'r' because they already match the window's
        // initial content.
        for (const std::string& data : {mixed(n, static_cast<unsigned>(n)), std::string(n, 'r'), zeros(n)}) {
            const std::string stream = lzssCompress(data);
            const Expanded e = expand(stream, static_cast<std::int64_t>(n));
            ASSERT_EQ(e.outcome.Result, LzssResult::Expanded) << n;
            ASSERT_TRUE(e.bytes == data) << n;
            // The same good stream with a stored size one byte off must be refused in either
            // direction.
            EXPECT_EQ(expand(stream, static_cast<std::int64_t>(n) + 1).outcome.Result, LzssResult::TooShort) << n;
            if (n > 0) {
                EXPECT_EQ(expand(stream, static_cast<std::int64_t>(n) - 1).outcome.Result, LzssResult::TooLong) << n;
            }
        }
    }
    const std::string data = mixed(5000, 7);
    const std::string stream = lzssCompress(data);
    // Shows that the encoder really wrote copies; a stream of literals alone would not be shorter
    // than its data.
    EXPECT_LT(stream.size(), data.size());
    // cut counts bytes, from the empty stream up to all but the last byte.
    for (std::size_t cut = 0; cut < stream.size(); ++cut) {
        const Expanded e = expand(stream.substr(0, cut), 5000);
        ASSERT_EQ(e.outcome.Result, LzssResult::NoEndMark) << cut;
        EXPECT_TRUE(e.bytes.empty());
    }
}

// A stored size far beyond what the stream can give costs no memory.
TEST(Lzss, TheBufferFollowsTheStreamNotTheStoredSize) {
    LzssStreamWriter w;
    w.literal('a');
    w.copy(1, 17);
    w.end();
    // LzssExpand is called directly here because expand does not return the buffer, whose capacity
    // is what matters.
    clsZlib::ByteArray out;
    const std::string s = w.bytes();
    const LzssOutcome o =
        LzssExpand(reinterpret_cast<const unsigned char*>(s.data()), s.size(), 0x7FFFFFFF, out);
    EXPECT_EQ(o.Result, LzssResult::TooShort);
    EXPECT_EQ(o.Produced, 18);
    // The limit is computed from the stream's few bytes, so a buffer reserved from the stored size
    // of 2,147,483,647 would fail here.
    EXPECT_LE(out.capacity(), LzssMaxExpandedLength(static_cast<std::int64_t>(s.size())));
}
