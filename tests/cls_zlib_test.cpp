#include <gtest/gtest.h>

#include "cls_zlib.h"
#include "errors.h"
#include "sga_writer.h"
#include "temp_dir.h"

namespace {

clsZlib::ByteArray bytesOf(const std::string& s) { return clsZlib::ByteArray(s.begin(), s.end()); }
std::string textOf(const clsZlib::ByteArray& b) { return std::string(b.begin(), b.end()); }

std::string sample(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>("tarrock archive "[i % 16] + (i / 97) % 3));
    return s;
}

}  // namespace

TEST(ClsZlib, NewInstanceReportsZeroSizes) {
    clsZlib z;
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
TEST(ClsZlib, DecompressByteArrayPassesResultsThrough) {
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
    };
    for (const Case& c : cases) {
        clsZlib z;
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

TEST(ClsZlib, CompressThenDecompressRestoresBytes) {
    clsZlib z;
    const std::string original = sample(20000);
    clsZlib::ByteArray data = bytesOf(original);
    ASSERT_EQ(z.CompressByteArray(data, 6), 0);
    EXPECT_EQ(z.OriginalSize(), 20000);
    const std::int32_t compressedLength = static_cast<std::int32_t>(data.size());
    EXPECT_EQ(z.CompressedSize(), compressedLength);
    EXPECT_EQ(textOf(data), zlibCompress(original, 6));  // the stream exactly, no prefix
    ASSERT_EQ(z.DecompressByteArray(data, z.OriginalSize()), 0);
    EXPECT_EQ(textOf(data), original);
    EXPECT_EQ(z.CompressedSize(), compressedLength);
}

TEST(ClsZlib, CompressWithBadLevelReturnsStreamError) {
    clsZlib z;
    clsZlib::ByteArray data = bytesOf("abc");
    EXPECT_EQ(z.CompressByteArray(data, 42), -2);
    std::string text = "abc";
    EXPECT_EQ(z.CompressString(text, 42), -2);
}

TEST(ClsZlib, StringFormsSetCompressedSizeAsTheirOwn) {
    clsZlib z;
    const std::string original = sample(3000);
    std::string text = original;
    ASSERT_EQ(z.CompressString(text, 9), 0);
    EXPECT_EQ(text, zlibCompress(original, 9));
    EXPECT_EQ(z.OriginalSize(), 3000);
    EXPECT_EQ(z.CompressedSize(), static_cast<std::int32_t>(text.size()));
    ASSERT_EQ(z.DecompressString(text, 3000), 0);
    EXPECT_EQ(text, original);
    EXPECT_EQ(z.CompressedSize(), 3000);  // the inflated length
}

TEST(ClsZlib, FileFormsWriteALengthPrefixAndReplaceTheOutput) {
    TempDir dir;
    const std::string original = sample(1000);
    writeFileBytes(dir.file("in.bin"), original);
    for (bool outputExists : {false, true}) {
        if (outputExists) writeFileBytes(dir.file("out.z"), std::string(50000, 'x'));
        clsZlib z;
        ASSERT_EQ(z.CompressFile(dir.file("in.bin"), dir.file("out.z"), 9), 0);
        const std::string written = readFileBytes(dir.file("out.z"));
        EXPECT_EQ(written, std::string("\xE8\x03\x00\x00", 4) + zlibCompress(original, 9));
        if (outputExists) writeFileBytes(dir.file("back.bin"), std::string(50000, 'y'));
        ASSERT_EQ(z.DecompressFile(dir.file("out.z"), dir.file("back.bin")), 0);
        EXPECT_EQ(readFileBytes(dir.file("back.bin")), original);
        EXPECT_EQ(z.OriginalSize(), 1000);
    }
}

TEST(ClsZlib, FileFormsRaiseInputErrors) {
    TempDir dir;
    clsZlib z;
    EXPECT_THROW(z.CompressFile(dir.file("missing"), dir.file("out"), 9), platform::IoError);
    writeFileBytes(dir.file("short.z"), "ab");
    EXPECT_THROW(z.DecompressFile(dir.file("short.z"), dir.file("out")), platform::ArchiveError);
}

// A length prefix far beyond what the stream can hold costs no memory and still gives
// the real bytes.
TEST(ClsZlib, DecompressFileIgnoresAnImpossibleLengthPrefix) {
    TempDir dir;
    const std::string original = sample(800);
    writeFileBytes(dir.file("big.z"), std::string("\x00\x00\x00\x70", 4) + zlibCompress(original, 9));
    clsZlib z;
    ASSERT_EQ(z.DecompressFile(dir.file("big.z"), dir.file("out")), 0);
    EXPECT_EQ(readFileBytes(dir.file("out")), original);
    EXPECT_EQ(z.OriginalSize(), 0x70000000);
}
