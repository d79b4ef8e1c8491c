#include <gtest/gtest.h>

#include <zlib.h>

#include "cls_zlib.h"
#include "errors.h"
#include "sga_writer.h"
#include "temp_dir.h"

// Every test of the class runs once per deflate back end of the build (libdeflate and
// zlib on Linux, zlib on Windows): the results, lengths and inflated bytes must not
// depend on which one runs.
using platform::DeflateBackend;

namespace {

clsZlib::ByteArray bytesOf(const std::string& s) { return clsZlib::ByteArray(s.begin(), s.end()); }
std::string textOf(const clsZlib::ByteArray& b) { return std::string(b.begin(), b.end()); }

std::string sample(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>("tarrock archive "[i % 16] + (i / 97) % 3));
    return s;
}

// What zlib's own uncompress makes of a stream: the proof that a back end's deflated
// bytes are a zlib stream of the input.
std::string zlibInflate(const std::string& stream, std::size_t n) {
    std::string out(n + 1, '\0');
    uLongf length = static_cast<uLongf>(out.size());
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(stream.data()),
                   static_cast<uLong>(stream.size())) != Z_OK)
        return "<not a zlib stream>";
    out.resize(length);
    return out;
}

class ClsZlibBackend : public testing::TestWithParam<DeflateBackend> {
protected:
    clsZlib make() const { return clsZlib(GetParam()); }
    // The back end's stream for data at level: zlib's very bytes, or for another back
    // end a stream zlib reads back as data.
    void expectStreamOf(const std::string& stream, const std::string& data, int level) const {
        if (GetParam() == DeflateBackend::Zlib)
            EXPECT_EQ(stream, zlibCompress(data, level));
        else
            EXPECT_EQ(zlibInflate(stream, data.size()), data);
    }
};

std::string backendName(const testing::TestParamInfo<DeflateBackend>& info) {
    return std::string(platform::makeDeflateCodec(info.param)->name());
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Backends, ClsZlibBackend, testing::ValuesIn(platform::availableDeflateBackends()),
                         backendName);

TEST_P(ClsZlibBackend, NewInstanceReportsZeroSizes) {
    clsZlib z = make();
    EXPECT_EQ(z.CompressedSize(), 0);
    EXPECT_EQ(z.OriginalSize(), 0);
    z.CompressedSize(-7);
    z.OriginalSize(123);
    EXPECT_EQ(z.CompressedSize(), -7);
    EXPECT_EQ(z.OriginalSize(), 123);
}

TEST(ClsZlib, CapacityRuleRoundsHalvesToEven) {
    struct Case {
        std::int64_t n;
        std::int32_t capacity;
    } cases[] = {{0, 12}, {1, 13}, {50, 62}, {150, 164}, {1000, 1022}, {-5, 7}};
    for (const Case& c : cases) EXPECT_EQ(clsZlib::workCapacity(c.n), c.capacity) << c.n;
    EXPECT_THROW(clsZlib::workCapacity(2130000000), platform::AppError);
    EXPECT_THROW(clsZlib::workCapacity(-100), platform::AppError);
}

// OrigSize exact, 1 % too large, slightly too small (inside the headroom), far too
// small, and bytes that are no zlib stream.
TEST_P(ClsZlibBackend, DecompressByteArrayPassesResultsThrough) {
    const std::string original = sample(5000);
    const std::string stream = zlibCompress(original, 9);
    struct Case {
        const char* name;
        std::string input;
        std::int32_t origSize;
        std::int32_t result;
        std::string output;  // checked when result is 0
    } cases[] = {
        {"exact", stream, 5000, 0, original},
        {"one percent larger", stream, 5050, 0, original},
        {"within the headroom", stream, 4950, 0, original},
        {"far too small", stream, 100, -5, ""},
        {"not a stream", "this is not zlib data", 5000, -3, ""},
        {"cut before its check value", stream.substr(0, stream.size() - 2), 5000, -3, ""},
        {"a damaged check value", stream.substr(0, stream.size() - 1) + char(stream.back() ^ 1), 5000, -3, ""},
        {"bytes after the stream", stream + "trailing", 5000, 0, original},
    };
    for (const Case& c : cases) {
        clsZlib z = make();
        clsZlib::ByteArray data = bytesOf(c.input);
        EXPECT_EQ(z.DecompressByteArray(data, c.origSize), c.result) << c.name;
        EXPECT_EQ(z.OriginalSize(), c.origSize) << c.name;
        EXPECT_EQ(z.CompressedSize(), static_cast<std::int32_t>(c.input.size())) << c.name;
        if (c.result == 0) {
            EXPECT_EQ(textOf(data), c.output) << c.name;
        }
        if (c.result == -5) {
            EXPECT_EQ(data.size(), static_cast<std::size_t>(clsZlib::workCapacity(c.origSize))) << c.name;
        }
    }
}

TEST_P(ClsZlibBackend, CompressThenDecompressRestoresBytes) {
    clsZlib z = make();
    const std::string original = sample(20000);
    clsZlib::ByteArray data = bytesOf(original);
    ASSERT_EQ(z.CompressByteArray(data, 6), 0);
    EXPECT_EQ(z.OriginalSize(), 20000);
    const std::int32_t compressedLength = static_cast<std::int32_t>(data.size());
    EXPECT_EQ(z.CompressedSize(), compressedLength);
    expectStreamOf(textOf(data), original, 6);  // the stream alone, no prefix
    ASSERT_EQ(z.DecompressByteArray(data, z.OriginalSize()), 0);
    EXPECT_EQ(textOf(data), original);
    EXPECT_EQ(z.CompressedSize(), compressedLength);
}

TEST_P(ClsZlibBackend, CompressWithBadLevelReturnsStreamError) {
    clsZlib z = make();
    for (int level : {42, -2, 10}) {
        clsZlib::ByteArray data = bytesOf("abc");
        EXPECT_EQ(z.CompressByteArray(data, level), -2) << level;
        EXPECT_TRUE(data.empty()) << level;
        EXPECT_EQ(z.CompressedSize(), 0) << level;
        std::string text = "abc";
        EXPECT_EQ(z.CompressString(text, level), -2) << level;
    }
}

// zlib's default level (-1) and 0 to 9 each give a stream of the input, the same one on
// every call.
TEST_P(ClsZlibBackend, EveryLevelGivesTheSameStreamEachTime) {
    const std::string original = sample(7000);
    for (int level = -1; level <= 9; ++level) {
        clsZlib z = make();
        clsZlib::ByteArray first = bytesOf(original), second = bytesOf(original);
        ASSERT_EQ(z.CompressByteArray(first, level), 0) << level;
        ASSERT_EQ(z.CompressByteArray(second, level), 0) << level;
        EXPECT_EQ(first, second) << level;
        expectStreamOf(textOf(first), original, level);
    }
}

TEST_P(ClsZlibBackend, StringFormsSetCompressedSizeAsTheirOwn) {
    clsZlib z = make();
    const std::string original = sample(3000);
    std::string text = original;
    ASSERT_EQ(z.CompressString(text, 9), 0);
    expectStreamOf(text, original, 9);
    EXPECT_EQ(z.OriginalSize(), 3000);
    EXPECT_EQ(z.CompressedSize(), static_cast<std::int32_t>(text.size()));
    ASSERT_EQ(z.DecompressString(text, 3000), 0);
    EXPECT_EQ(text, original);
    EXPECT_EQ(z.CompressedSize(), 3000);  // the inflated length
}

TEST_P(ClsZlibBackend, FileFormsWriteALengthPrefixAndReplaceTheOutput) {
    TempDir dir;
    const std::string original = sample(1000);
    writeFileBytes(dir.file("in.bin"), original);
    for (bool outputExists : {false, true}) {
        if (outputExists) writeFileBytes(dir.file("out.z"), std::string(50000, 'x'));
        clsZlib z = make();
        ASSERT_EQ(z.CompressFile(dir.file("in.bin"), dir.file("out.z"), 9), 0);
        const std::string written = readFileBytes(dir.file("out.z"));
        EXPECT_EQ(written.substr(0, 4), std::string("\xE8\x03\x00\x00", 4));
        expectStreamOf(written.substr(4), original, 9);
        if (outputExists) writeFileBytes(dir.file("back.bin"), std::string(50000, 'y'));
        ASSERT_EQ(z.DecompressFile(dir.file("out.z"), dir.file("back.bin")), 0);
        EXPECT_EQ(readFileBytes(dir.file("back.bin")), original);
        EXPECT_EQ(z.OriginalSize(), 1000);
    }
}

TEST_P(ClsZlibBackend, FileFormsRaiseInputErrors) {
    TempDir dir;
    clsZlib z = make();
    EXPECT_THROW(z.CompressFile(dir.file("missing"), dir.file("out"), 9), platform::IoError);
    writeFileBytes(dir.file("short.z"), "ab");
    EXPECT_THROW(z.DecompressFile(dir.file("short.z"), dir.file("out")), platform::ArchiveError);
}

// A length prefix far beyond what the stream can hold costs no memory and still gives
// the real bytes.
TEST_P(ClsZlibBackend, DecompressFileIgnoresAnImpossibleLengthPrefix) {
    TempDir dir;
    const std::string original = sample(800);
    writeFileBytes(dir.file("big.z"), std::string("\x00\x00\x00\x70", 4) + zlibCompress(original, 9));
    clsZlib z = make();
    ASSERT_EQ(z.DecompressFile(dir.file("big.z"), dir.file("out")), 0);
    EXPECT_EQ(readFileBytes(dir.file("out")), original);
    EXPECT_EQ(z.OriginalSize(), 0x70000000);
}
