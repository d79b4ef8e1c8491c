// The script scan: walk order, kind order, root scripts, paths, links and failures.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>

#include "fs.h"
#include "scan.h"
#include "script_tree.h"
#include "under_wine.h"

namespace fs = std::filesystem;
using mirelund::scanForScripts;
using Paths = std::vector<std::string>;

namespace {

// Tests build a small tree below t, scan it and compare the returned lists as ordered vectors, so
// a change in the order of the walk fails just as a missing entry does.
class ScanTest : public ::testing::Test {
protected:
    // root + separator + each relative path, its "/" written as the platform's separator
    Paths under(std::initializer_list<std::string> rels) const {
        // Expected paths are joined as plain text, because the scan's strings are compared
        // character by character, doubled separators included. Each r is a copy, since the
        // elements of an initializer_list are const.
        Paths out;
        for (std::string r : rels) {
            for (char& c : r)
                if (c == '/') c = platform::kPathSeparator;
            out.push_back(t.path() + platform::kPathSeparator + r);
        }
        return out;
    }
    TempDir t;
};

TEST_F(ScanTest, OneSubdirectoryChainIsWalkedToItsFullDepth) {
    makeTree(t.path(), {"a/b/c/d/e/deep.ship"});
    auto r = scanForScripts(t.path(), {"ship"});
    EXPECT_EQ(r.Directories, under({"a", "a/b", "a/b/c", "a/b/c/d", "a/b/c/d/e"}));
    EXPECT_EQ(r.Scripts, under({"a/b/c/d/e/deep.ship"}));
}

TEST_F(ScanTest, DirectoriesComeGenerationByGenerationEachOnce) {
    // A trailing "/" makes an empty directory. The names are given out of order, so the sorted
    // result cannot come from the order of creation.
    makeTree(t.path(), {"b/b1/", "a/a2/", "a/a1/x/", "a/a1/y/", "c/"});
    auto r = scanForScripts(t.path(), {});
    // Breadth first, sorted within each parent: the root gives a, b, c; these give a/a1, a/a2 and
    // b/b1; a/a1 then gives x and y. That makes 3 + 3 + 2 = 8.
    EXPECT_EQ(r.Directories, under({"a", "b", "c", "a/a1", "a/a2", "b/b1", "a/a1/x", "a/a1/y"}));
    for (const std::string& d : r.Directories) {
        // The entries "." and ".." of a directory must not be taken for subdirectories, or the
        // walk would enter itself or climb out of the root.
        EXPECT_EQ(d.find("/./"), std::string::npos);
        EXPECT_EQ(d.find("/.."), std::string::npos);
    }
    EXPECT_TRUE(r.Scripts.empty());
    EXPECT_EQ(mirelund::directoryCountText(r), "8 directories.");
    EXPECT_EQ(mirelund::scriptCountText(r), "0 script files.");
}

TEST_F(ScanTest, KindsInIndexOrderRootScriptsFirstAllOfThem) {
    // Every script of the root directory is listed, not only the first one of a kind.
    makeTree(t.path(), {"r2.ship", "r1.ship", "r.wepn", "a/a.wepn", "a/a.ship", "b/b.ship", "a/z/deep.ship"});
    auto r = scanForScripts(t.path(), {"ship", "wepn"});
    // Scripts are grouped by kind; within a kind the root comes first, then the directories in
    // walk order. So a/z/deep.ship follows b/b.ship, as a/z belongs to the second generation, and
    // "wepn" starts again at the root: 5 + 2 = 7.
    EXPECT_EQ(r.Scripts, under({"r1.ship", "r2.ship", "a/a.ship", "b/b.ship", "a/z/deep.ship", "r.wepn", "a/a.wepn"}));
    EXPECT_EQ(mirelund::scriptCountText(r), "7 script files.");
}

TEST_F(ScanTest, NamesMatchWithoutRegardToCaseAndSortSo) {
    // The refused names in d miss in one way each: no dot before the ending, a further ending
    // after it, a leading dot. The directory .hid is skipped too, and its script with it.
    makeTree(t.path(), {"d/B.SHIP", "d/a.ship", "d/c.Ship", "d/notship", "d/x.ship.bak", "d/.hidden.ship", ".hid/in.ship"});
    auto r = scanForScripts(t.path(), {"ship"});
    EXPECT_EQ(r.Directories, under({"d"}));
    // By byte value B.SHIP would come first, since 'B' is 0x42 and 'a' is 0x61.
    EXPECT_EQ(r.Scripts, under({"d/a.ship", "d/B.SHIP", "d/c.Ship"}));
}

TEST_F(ScanTest, TrailingSeparatorIsKeptAndAnotherInserted) {
    makeTree(t.path(), {"x.ship", "a/y.ship"});
    const std::string sep(1, platform::kPathSeparator);
    auto r = scanForScripts(t.path() + sep, {"ship"});
    // The root is used exactly as typed and a separator is put after it without looking, so the
    // paths hold two in a row.
    EXPECT_EQ(r.Directories, Paths{t.path() + sep + sep + "a"});
    EXPECT_EQ(r.Scripts, (Paths{t.path() + sep + sep + "x.ship", t.path() + sep + sep + "a" + sep + "y.ship"}));
}

TEST_F(ScanTest, RescanAfterUncheckingAKindDropsOnlyItsScripts) {
    makeTree(t.path(), {"a/1.ship", "a/1.wepn", "b/2.nis"});
    auto first = scanForScripts(t.path(), {"ship", "wepn", "nis"});
    auto second = scanForScripts(t.path(), {"ship", "nis"});
    // The walk does not depend on the kinds asked for, and nothing of the first scan carries over
    // into the second.
    EXPECT_EQ(first.Directories, second.Directories);
    EXPECT_EQ(first.Scripts, under({"a/1.ship", "a/1.wepn", "b/2.nis"}));
    EXPECT_EQ(second.Scripts, under({"a/1.ship", "b/2.nis"}));
}

TEST_F(ScanTest, NoKindListsDirectoriesOnly) {
    makeTree(t.path(), {"a/1.ship"});
    auto r = scanForScripts(t.path(), {});
    EXPECT_EQ(r.Directories.size(), 1u);
    EXPECT_TRUE(r.Scripts.empty());
}

TEST_F(ScanTest, RootMissingOrAFileGivesNothingAndSaysWhich) {
    makeTree(t.path(), {"file.ship"});
    // A bad root is reported through the result, not by an exception. An empty root counts as
    // missing, and so does one whose parent is missing.
    const struct {
        std::string Root;
        mirelund::RootState State;
    } cases[] = {
        {t.path() + "/missing", mirelund::RootState::Missing},
        {t.path() + "/missing/below", mirelund::RootState::Missing},
        {std::string(), mirelund::RootState::Missing},
        {t.path() + "/file.ship", mirelund::RootState::NotADirectory},
    };
    for (const auto& c : cases) {
        auto r = scanForScripts(c.Root, {"ship"});
        EXPECT_EQ(r.Root, c.State) << c.Root;
        EXPECT_TRUE(r.Directories.empty()) << c.Root;
        EXPECT_TRUE(r.Scripts.empty()) << c.Root;
        // This count is for directories below the root; the root's own failure is told by r.Root
        // alone.
        EXPECT_EQ(r.UnreadableDirectories, 0u);
        EXPECT_EQ(mirelund::directoryCountText(r), "0 directories.");
    }
}

#ifndef _WIN32
TEST_F(ScanTest, DirectoryReachedTwiceThroughALinkIsListedOnce) {
    makeTree(t.path(), {"z/deep/in.ship"});
    fs::create_directory_symlink(t.file("z/deep"), t.file("a"));  // reached first, through the link
    auto r = scanForScripts(t.path(), {"ship"});
    // The first generation is a and z. When z is read, z/deep proves to be the directory already
    // listed as a, so it is left out and its script appears under a only.
    EXPECT_EQ(r.Directories, under({"a", "z"}));
    EXPECT_EQ(r.Scripts, under({"a/in.ship"}));
}

TEST_F(ScanTest, LinkLoopsEnd) {
    makeTree(t.path(), {"x/", "y/s.ship"});
    fs::create_directory_symlink(t.path(), t.file("x/toRoot"));
    fs::create_directory_symlink(t.file("y"), t.file("y/self"));
    fs::create_directory_symlink(t.file("x"), t.file("y/toX"));
    auto r = scanForScripts(t.path(), {"ship"});
    // The three links lead to the root, to y itself and to x, all known by the time they are met,
    // so none adds an entry or a further round.
    EXPECT_EQ(r.Directories, under({"x", "y"}));
    EXPECT_EQ(r.Scripts, under({"y/s.ship"}));
}
#endif

TEST_F(ScanTest, ListsAreNotLimitedTo32767Entries) {
    // Wine creates files in a large directory slowly (minutes for these); the limit is
    // the same code on every build.
    if (runningUnderWine()) GTEST_SKIP() << "32,770 files take minutes under Wine";
    // Three more than 32767, the largest signed 16-bit number.
    const int n = 32770;
    fs::create_directory(t.file("many"));
    for (int i = 0; i < n; ++i) writeFileBytes(t.file("many/" + std::to_string(i) + ".ti"), "");
    auto r = scanForScripts(t.path(), {"ti"});
    EXPECT_EQ(r.Scripts.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(mirelund::scriptCountText(r), "32770 script files.");
}

#ifndef _WIN32
// An unreadable directory is skipped and counted. Needs a user that permissions bind:
// when the tests run as root the check runs in a child that becomes "nobody".
TEST_F(ScanTest, UnreadableDirectoryIsSkippedAndCounted) {
    makeTree(t.path(), {"a/locked/inner/x.ship", "a/open.ship", "b/b.ship"});
    // Mode 0 takes away both reading and searching, so neither the names in a/locked nor anything
    // deeper can be reached.
    ASSERT_EQ(chmod(t.file("a/locked").c_str(), 0), 0);
    // The result is a bool, not a set of EXPECTs, because a failure recorded in a child process
    // would not reach the parent; an exit status does.
    auto check = [&] {
        auto r = scanForScripts(t.path(), {"ship"});
        // a/locked is still listed, as its parent can be read; only its contents are missing.
        bool ok = r.Directories == under({"a", "b", "a/locked"}) && r.Scripts == under({"a/open.ship", "b/b.ship"}) &&
                  r.UnreadableDirectories == 1 && r.Root == mirelund::RootState::Listed &&
                  mirelund::directoryCountText(r) == "3 directories. 1 unreadable.";
        // The locked folder as the root: nothing listed, and the reason.
        auto locked = scanForScripts(t.file("a/locked"), {"ship"});
        return ok && locked.Root == mirelund::RootState::Unreadable && locked.RootError == "Permission denied" &&
               locked.Directories.empty() && locked.Scripts.empty() && locked.UnreadableDirectories == 0;
    };
    if (geteuid() != 0) {
        EXPECT_TRUE(check());
    } else {
        // The group is changed before the user, since a process that has given up root may no
        // longer change its group. Exit status 2 means the change of user failed, 1 that the check
        // did.
        EXPECT_EXIT(
            {
                if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
                _exit(check() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
    // Without its mode back, a user other than root could not empty the directory to remove it.
    chmod(t.file("a/locked").c_str(), 0755);
}
#endif

}  // namespace
