/*
 * Checks how ArchivePathToDisk joins a path from an archive to an output root, and which paths it
 * refuses. One parameterized body runs a table of accepted and refused paths, and two single tests
 * add high code page 1252 bytes and an embedded NUL. Table paths are written with backslashes and
 * go through platform::nativePath, so the same rows serve both builds.
 */
#include <gtest/gtest.h>

#include "fs.h"
#include "output_path.h"

namespace {

struct PathCase {
    const char* archivePath;
    const char* diskBelowRoot;  // nullptr when refused; written with '\'
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PathCase.
void PrintTo(const PathCase& c, std::ostream* os) { *os << '"' << c.archivePath << '"'; }

class ArchivePathToDiskTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(ArchivePathToDiskTest, JoinsOrRefuses) {
    const PathCase& c = GetParam();
    const std::string root = platform::nativePath(".\\data\\");
    const OutputPath out = ArchivePathToDisk(root, c.archivePath);
    if (c.diskBelowRoot) {
        EXPECT_TRUE(out.ok()) << out.Refusal;
        EXPECT_EQ(out.Path, root + platform::nativePath(c.diskBelowRoot));
    } else {
        EXPECT_FALSE(out.ok()) << out.Path;
        EXPECT_TRUE(out.Path.empty());
    }
}

// Dots are refused when a whole component is "..": "a..b\\..c" and "..." pass, while "art\\.."
// fails although it never climbs above the root.
INSTANTIATE_TEST_SUITE_P(
    Paths, ArchivePathToDiskTest,
    ::testing::Values(PathCase{"a.txt", "a.txt"}, PathCase{"art\\fx\\glow.txt", "art\\fx\\glow.txt"},
                      PathCase{"art/fx/glow.txt", "art\\fx\\glow.txt"}, PathCase{".\\x", ".\\x"},
                      PathCase{"a..b\\..c", "a..b\\..c"}, PathCase{"a\\\\b", "a\\\\b"},
                      PathCase{"x:y", nullptr}, PathCase{"...", "..."},
                      // refused
                      PathCase{"", nullptr}, PathCase{"..", nullptr}, PathCase{"..\\evil", nullptr},
                      PathCase{"art\\..\\..\\evil", nullptr}, PathCase{"art/../../evil", nullptr},
                      PathCase{"art\\..", nullptr}, PathCase{"\\evil", nullptr}, PathCase{"/etc/evil", nullptr},
                      PathCase{"\\\\server\\share\\evil", nullptr}, PathCase{"C:\\evil", nullptr},
                      PathCase{"c:evil", nullptr}, PathCase{"art\\", nullptr}));

TEST(ArchivePathToDisk, KeepsCodePage1252NamesReadableOnDisk) {
#ifdef _WIN32
    const std::string expected = ".\\data\\caf\xE9\\\x80.lua";
#else
    const std::string expected = "./data/caf\xC3\xA9/\xE2\x82\xAC.lua";  // café/€.lua in UTF-8
#endif
    EXPECT_EQ(ArchivePathToDisk(platform::nativePath(".\\data\\"), "caf\xE9\\\x80.lua").Path, expected);
}

TEST(ArchivePathToDisk, RefusesANulCharacter) {
    // The explicit length keeps the NUL inside the view; the bare literal would end at "a".
    EXPECT_FALSE(ArchivePathToDisk("./data/", std::string_view("a\0b", 3)).ok());
}

}  // namespace
