// Directory listing by mode and wildcard.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <filesystem>

#include "dir_listing.h"
#include "errors.h"
#include "script_tree.h"

namespace fs = std::filesystem;

namespace {

// Flattens a listing in the order given, so a single comparison checks names, order and kind
// together: a directory "beta" becomes "beta/", while a file keeps its bare name.
std::vector<std::string> names(const std::vector<platform::DirectoryEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.Name + (e.IsDirectory ? "/" : ""));
    return out;
}

struct MatchCase {
    const char* Pattern;
    const char* Name;
    bool Matches;
};

// googletest finds this through argument-dependent lookup, so it must stay in the same namespace
// as MatchCase. Without it, a failing case would be printed as raw bytes.
void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.Pattern << " " << c.Name; }

class Wildcard : public ::testing::TestWithParam<MatchCase> {};

TEST_P(Wildcard, Matches) {
    const MatchCase& c = GetParam();
    EXPECT_EQ(platform::wildcardMatch(c.Pattern, c.Name), c.Matches) << c.Pattern << " vs " << c.Name;
}

// The star may take nothing, so ".ship" matches "*.ship", while "?" needs exactly one character,
// so "ac" fails "a?c". "a.ship.ship" matches only if the star can stretch past the first ".ship".
// "*a*b" rejects "xxaxxbxxa" because text is left over after the last "b".
INSTANTIATE_TEST_SUITE_P(Cases, Wildcard,
                         ::testing::Values(MatchCase{"*.ship", "hgn_scout.ship", true},
                                           MatchCase{"*.ship", "HGN_SCOUT.SHIP", true},
                                           MatchCase{"*.SHIP", "a.Ship", true},
                                           MatchCase{"*.ship", ".ship", true},
                                           MatchCase{"*.ship", "ship", false},
                                           MatchCase{"*.ship", "a.ships", false},
                                           MatchCase{"*.ship", "a.ship.bak", false},
                                           MatchCase{"*.ship", "a.ship.ship", true},
                                           MatchCase{"*.mad", "a.madstate", false},
                                           MatchCase{"*.madstate", "a.madstate", true},
                                           MatchCase{"*.lua", "a.lua.lua", true},
                                           MatchCase{"a?c", "abc", true},
                                           MatchCase{"a?c", "ac", false},
                                           MatchCase{"*", "", true},
                                           MatchCase{"*a*b*", "xxaxxbxx", true},
                                           MatchCase{"*a*b", "xxaxxbxxa", false}));

TEST(LessIgnoringCase, OrdersAsUpperCaseThenByBytes) {
    // "A" and "a" are equal once upper-cased, and std::sort is not stable, so only the byte
    // comparison (0x41 before 0x61) fixes their order. "B10" comes before "b2" because '1' is
    // below '2'; digits are not read as numbers.
    std::vector<std::string> v = {"b", "_x", "A", "a", "Zed", "B10", "b2"};
    std::sort(v.begin(), v.end(), [](const std::string& x, const std::string& y) { return platform::lessIgnoringCase(x, y); });
    // '_' sorts after the letters, as upper-case comparison puts it.
    EXPECT_EQ(v, (std::vector<std::string>{"A", "a", "b", "B10", "b2", "Zed", "_x"}));
}

TEST(DirListing, DirectoryModeGivesSortedDirectoriesAndFilesSkippingHiddenOnes) {
    TempDir t;
    // A plain byte sort would put "Delta.SHIP" before "beta", so the expected order also shows
    // that case is ignored.
    makeTree(t.path(), {"beta/", "Alpha/", "gamma.ship", "Delta.SHIP", ".hidden/", ".secret.ship", "z.txt"});
    auto entries = platform::listDirectory(t.path(), platform::ListingMode::Directories);
    EXPECT_EQ(names(entries), (std::vector<std::string>{"Alpha/", "beta/", "Delta.SHIP", "gamma.ship", "z.txt"}));
}

TEST(DirListing, FileModeGivesMatchingPlainFilesOnly) {
    TempDir t;
    // Each unwanted name fails for a different reason: "dir.ship" fits the pattern but is a
    // directory, ".h.ship" fits but is hidden, and "c.wepn" does not fit.
    makeTree(t.path(), {"dir.ship/", "b.ship", "A.Ship", "c.wepn", ".h.ship"});
    auto entries = platform::listDirectory(t.path(), platform::ListingMode::Files, "*.ship");
    EXPECT_EQ(names(entries), (std::vector<std::string>{"A.Ship", "b.ship"}));
}

#ifdef _WIN32
TEST(DirListing, OnWindowsTheHiddenAndSystemMarksHide) {
    TempDir t;
    // No name starts with a dot, so only the attributes set below can hide an entry.
    makeTree(t.path(), {"shown.ship", "marked.ship", "sys.ship", "sysdir/"});
    SetFileAttributesA(t.file("marked.ship").c_str(), FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesA(t.file("sys.ship").c_str(), FILE_ATTRIBUTE_SYSTEM);
    SetFileAttributesA(t.file("sysdir").c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM);
    EXPECT_EQ(names(platform::listDirectory(t.path(), platform::ListingMode::Directories)),
              (std::vector<std::string>{"shown.ship"}));
    EXPECT_EQ(names(platform::listDirectory(t.path(), platform::ListingMode::Files, "*.SHIP")),
              (std::vector<std::string>{"shown.ship"}));
}
#else
TEST(DirListing, LinksAreFollowedAndDanglingOnesLeftOut) {
    TempDir t;
    makeTree(t.path(), {"real/", "file.ship"});
    fs::create_directory_symlink(t.file("real"), t.file("linkdir"));
    fs::create_symlink(t.file("file.ship"), t.file("link.ship"));
    // Creating a link does not need its target to exist. Nothing named "gone" is ever made, so
    // following this link finds nothing.
    fs::create_symlink(t.file("gone"), t.file("dangling.ship"));
    auto entries = platform::listDirectory(t.path(), platform::ListingMode::Directories);
    // Directories and files share one sorted sequence, with no directories-first grouping.
    // "link.ship" precedes "linkdir" because '.' sorts below 'D'.
    EXPECT_EQ(names(entries), (std::vector<std::string>{"file.ship", "link.ship", "linkdir/", "real/"}));
    // Indexes 2 and 3 are "linkdir/" and "real/" in the order checked above. A link carries the
    // identity of its target, so one directory reached by two paths can be recognised.
    EXPECT_EQ(entries[2].Identity, entries[3].Identity);
    EXPECT_EQ(entries[3].Identity, platform::directoryIdentity(t.file("real")));
}

TEST(DirListing, PipesAreNotPlainFiles) {
    TempDir t;
    // Stops the test if the pipe cannot be made, since an empty directory would also give the
    // empty listing expected below.
    ASSERT_EQ(mkfifo(t.file("pipe.ship").c_str(), 0600), 0);
    EXPECT_TRUE(platform::listDirectory(t.path(), platform::ListingMode::Directories).empty());
}
#endif

TEST(DirListing, MissingDirectoryThrows) {
    TempDir t;
    EXPECT_THROW(platform::listDirectory(t.file("none"), platform::ListingMode::Directories), platform::IoError);
    // "f" exists but is a plain file, so the next two calls cover a path of the wrong kind rather
    // than a missing one. Both must throw, which keeps a failure distinct from an empty directory.
    makeTree(t.path(), {"f"});
    EXPECT_THROW(platform::listDirectory(t.file("f"), platform::ListingMode::Directories), platform::IoError);
    EXPECT_THROW(platform::directoryIdentity(t.file("f")), platform::IoError);
}

}  // namespace
