/*
 * Pins down the path helpers: reading NUL-terminated names, counting backslashes, taking a parent
 * path, stripping NULs and finding a directory's index in a catalogue. The reading tests write
 * bytes to a temporary file and go through InputFile and ByteReader, while the others work on
 * values in memory.
 */
#include <gtest/gtest.h>

#include "byte_reader.h"
#include "errors.h"
#include "paths.h"
#include "sga_format.h"
#include "temp_dir.h"

TEST(Paths, ReadNulTerminatedConsumesTheNul) {
    TempDir dir;
    // The length of 12 leaves out the literal's own terminator, so "tail" really ends without a
    // NUL.
    writeFileBytes(dir.file("n"), std::string("art\0fx\0\0tail", 12));
    platform::InputFile file(dir.file("n"));
    ByteReader in(file);
    EXPECT_EQ(ReadNulTerminated(in), "art");
    EXPECT_EQ(ReadNulTerminated(in), "fx");
    // "art" and its NUL take 4 bytes, "fx" and its NUL 3; the next byte is another NUL, which
    // reads as an empty name.
    EXPECT_EQ(in.position(), 7);
    EXPECT_EQ(ReadNulTerminated(in), "");
    EXPECT_THROW(ReadNulTerminated(in), platform::ArchiveError);  // "tail" has no NUL
}

TEST(Paths, ReadNulTerminatedHasNoLengthLimit) {
    TempDir dir;
    std::string longName(200000, 'q');
    writeFileBytes(dir.file("n"), longName + std::string(1, '\0'));
    platform::InputFile file(dir.file("n"));
    ByteReader in(file);
    EXPECT_EQ(ReadNulTerminated(in), longName);
}

TEST(Paths, CountBackslashesAndParentPath) {
    struct Case {
        std::string path;
        int count;
        std::string parent;
    };
    const Case cases[] = {
        {"a\\b\\c", 2, "a\\b"}, {"a\\b", 1, "a"}, {"\\a", 1, ""}, {"abc", 0, ""}, {"", 0, ""}, {"a\\", 1, "a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CountBackslashes(c.path), c.count) << c.path;
        if (c.count) {
            EXPECT_EQ(ParentPath(c.path), c.parent) << c.path;
        }
    }
    EXPECT_EQ(CountBackslashes(std::string(32767, '\\')), 32767);
    // This string has no backslash, so it is the length of 32768 that throws, not the count.
    EXPECT_THROW(CountBackslashes(std::string(32768, 'a')), platform::ArchiveError);
}

TEST(Paths, StripNuls) {
    EXPECT_EQ(StripNuls(std::string("a\0b\0", 4)), "ab");
    EXPECT_EQ(StripNuls(std::string(128, '\0')), "");
    EXPECT_EQ(StripNuls("\xe9t\xe9"), "\xe9t\xe9");  // high bytes are characters, not NULs
}

TEST(Paths, FindDirectoryPathKeepsTheLinearSearchAnswers) {
    SgaCatalogue c;
    c.DataHeader.NumDirectories = 6;
    c.resetDirectoryPaths(5);
    c.setDirectoryPath(0, "art");
    c.setDirectoryPath(1, "art\\fx");
    // Repeats element 0: the search must answer with the lowest matching index, 0 and not 2.
    c.setDirectoryPath(2, "art");
    // Elements 3 and 4 are not filled yet: they take part as empty strings.
    EXPECT_EQ(FindDirectoryPath(c, "art"), 0);
    EXPECT_EQ(FindDirectoryPath(c, "art\\fx"), 1);
    EXPECT_EQ(FindDirectoryPath(c, "Art"), 0);      // no match, case-sensitive
    // An answer of 0 means either a match at the first element or no match, so the index alone
    // cannot tell them apart.
    EXPECT_EQ(FindDirectoryPath(c, "missing"), 0);  // no match
    EXPECT_EQ(FindDirectoryPath(c, ""), 3);         // first unfilled element
    c.setDirectoryPath(3, "");
    c.setDirectoryPath(4, "x");
    EXPECT_EQ(FindDirectoryPath(c, ""), 3);
    SgaCatalogue full;
    full.resetDirectoryPaths(1);
    full.setDirectoryPath(0, "a");
    EXPECT_EQ(FindDirectoryPath(full, ""), 0);  // no empty element left
    SgaCatalogue none;
    // Even with no elements the answer is 0, which is then not a valid index.
    EXPECT_EQ(FindDirectoryPath(none, "a"), 0);
}
