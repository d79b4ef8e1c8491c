// New files through exclusive temporary files, directories reached without following
// links, and inputs that must be regular files.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "directory.h"
#include "errors.h"
#include "fs.h"
#include "output_file.h"
#include "temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// An ordinary constant lets a test skip a part at run time while that part is still compiled on
// both platforms; #ifdef is left for calls that exist on one only.
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// A set gives the names in sorted order, whereas a directory iterator promises none. Names with a
// leading dot are included, so leftover temporary files show up.
std::set<std::string> namesIn(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

}  // namespace

TEST(OutputFile, TheTargetChangesOnlyWhenTheFileIsClosed) {
    TempDir dir;
    const std::string target = dir.file("a.txt");
    writeFileBytes(target, "old");
    {
        platform::OutputFile out(target);
        out.write("new ");
        out.writeLine("bytes");
        // Both writes have gone to the temporary file; a reader of the target still sees the old
        // content whole.
        EXPECT_EQ(readFileBytes(target), "old");
        EXPECT_EQ(namesIn(dir.path()).size(), 2u);  // the target and the temporary file
        out.close();
    }
    // writeLine ends a line with CR LF on every platform.
    EXPECT_EQ(readFileBytes(target), "new bytes\r\n");
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"a.txt"}));

    {
        // The destructor of a file that was not closed removes the temporary file and leaves the
        // target alone.
        platform::OutputFile out(target);
        out.write("abandoned");
    }  // never closed: a failed run
    EXPECT_EQ(readFileBytes(target), "new bytes\r\n");
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"a.txt"}));
}

// The time given is the file's once it is in place, whatever was written last; a
// large write (straight to the file) and a small one (through the buffer) alike.
TEST(OutputFile, AModificationTimeIsGivenToTheFileItPutsInPlace) {
    TempDir dir;
    // Includes 0 and the largest values of a signed and an unsigned 32-bit number, so a time cut
    // to 32 signed bits would fail on the last one.
    const std::int64_t times[] = {0, 1, 946684800, 2147483647, 4294967295};
    for (std::size_t size : {std::size_t{0}, std::size_t{5}, std::size_t{300000}}) {
        for (std::int64_t t : times) {
            const std::string target = dir.file("t" + std::to_string(size) + "-" + std::to_string(t));
            platform::OutputFile out(target);
            // Given before the writes on purpose: writing changes a file's time, so the wanted one
            // has to be applied after the last byte has gone out.
            out.setModificationTime(t);
            out.write(std::string(size, 'm'));
            out.close();
            EXPECT_EQ(platform::modificationTime(target), t) << target;
            EXPECT_EQ(readFileBytes(target), std::string(size, 'm'));
        }
    }
}

TEST(OutputFile, HeadersAreWrittenOverWhatWasWrittenAndReadBack) {
    TempDir dir;
    const std::string target = dir.file("archive");
    platform::OutputFile out(target);
    // Holds the place of a header whose content is known only later; writeAt fills it below.
    out.write(std::string(8, '\0'));
    out.write(std::string(70000, 'x'));  // past the size written straight through
    out.write("tail");
    out.writeAt(0, "HEAD", 4);
    // Four bytes from size - 2 would reach two past the end. writeAt replaces existing bytes and
    // never makes the file longer.
    EXPECT_THROW(out.writeAt(out.size() - 2, "four", 4), platform::IoError);
    char back[6] = {};
    // The six bytes span two writes, the last two of the large one and the whole small one, so
    // reading back must also see what may still be in the buffer.
    EXPECT_EQ(out.readSomeAt(out.size() - 6, back, sizeof back), 6u);
    EXPECT_EQ(std::string(back, 6), "xxtail");
    // Reading at the end gives 0 bytes and is no error.
    EXPECT_EQ(out.readSomeAt(out.size(), back, sizeof back), 0u);
    out.close();
    const std::string bytes = readFileBytes(target);
    // An ASSERT, because the offset size() - 5 below would wrap around on a file that is too
    // short.
    ASSERT_EQ(bytes.size(), 8u + 70000u + 4u);
    // The length is given because the literal holds zero bytes, at which a plain C string would
    // end.
    EXPECT_EQ(bytes.substr(0, 8), std::string("HEAD\0\0\0\0", 8));
    EXPECT_EQ(bytes.substr(bytes.size() - 5), "xtail");
}

// Two runs writing one target at once each have their own temporary file: the target
// ends as one of them, whole.
TEST(OutputFile, TwoWritersOfOneTargetShareNothing) {
    TempDir dir;
    const std::string target = dir.file("same");
    // Both are open before either writes, and the lengths differ, so any mixing of the two
    // contents would show.
    platform::OutputFile first(target), second(target);
    const std::string a(100000, 'a'), b(50000, 'b');
    first.write(a);
    second.write(b);
    second.close();
    EXPECT_EQ(readFileBytes(target), b);
    // The file closed last wins: it replaces what second put in place, though it was opened and
    // written first.
    first.close();
    EXPECT_EQ(readFileBytes(target), a);
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"same"}));
}

TEST(OutputFile, ATargetThatIsADirectoryIsRefusedAtOnce) {
    TempDir dir;
    fs::create_directory(dir.file("sub"));
    // The constructor already refuses, before a long run could write output that has no place to
    // go.
    EXPECT_THROW(platform::OutputFile{dir.file("sub")}, platform::IoError);
    EXPECT_THROW(platform::OutputFile(dir.file("missing") + platform::kPathSeparator + "x"), platform::IoError);
    // Neither refusal leaves a temporary file behind, and the missing parent directory is not
    // created.
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"sub"}));
}

TEST(OutputFile, ALinkAtTheTargetIsReplacedNeverWrittenThrough) {
    if (kWindows) GTEST_SKIP() << "symbolic links are a POSIX-only case";
    TempDir dir;
    const std::string victim = dir.file("victim"), target = dir.file("out");
    writeFileBytes(victim, "precious");
    fs::create_symlink(victim, target);
    // The finished temporary file takes over the link's name. Opening the target for writing would
    // follow the link and overwrite the victim.
    platform::writeFileReplacing(target, "new", 3);
    EXPECT_EQ(readFileBytes(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(readFileBytes(target), "new");
}

// The first output in a directory removes the temporary files of dead processes;
// anything else stays.
TEST(OutputFile, StaleTemporariesOfEndedProcessesAreRemoved) {
    TempDir dir;
    const std::string self = std::to_string(
#ifdef _WIN32
        static_cast<unsigned long>(GetCurrentProcessId())
#else
        static_cast<long>(getpid())
#endif
    );
    // A removable name has a leading dot, the prefix, a process number, a second number,
    // hexadecimal digits and ".tmp". The kept names break one part each, except the one with this
    // process's number, which is well formed but belongs to a live process.
    struct Case {
        std::string name;
        bool kept;
    } cases[] = {
        {".tarrock-2147483646-0-1a2b3c4d.tmp", false},  // no such process
        {".tarrock-2147483646-17-ff.tmp", false},
        {".tarrock-" + self + "-5-00aa.tmp", true},  // this process: still writing
        {".tarrock-2147483646-0-XYZ.tmp", true},     // not our naming
        {".tarrock-2147483646.tmp", true},
        {"tarrock-2147483646-0-1.tmp", true},
        {".tarrock-2147483646-0-1.txt", true},
        {"a.tmp", true},
    };
    for (const Case& c : cases) writeFileBytes(dir.file(c.name), "left behind");
    // Any output in the directory starts the cleaning, so the leftovers must be in place before
    // this call.
    platform::writeFileReplacing(dir.file("out"), "x", 1);
    const std::set<std::string> names = namesIn(dir.path());
    for (const Case& c : cases) EXPECT_EQ(names.count(c.name), c.kept ? 1u : 0u) << c.name;
}

#ifndef _WIN32
// A writer killed with SIGKILL halfway through leaves its temporary file; the next
// output anyone writes in that directory removes it, and the target never changed.
TEST(OutputFile, WhatAKilledWriterLeftIsRemovedByTheNextRun) {
    TempDir dir;
    writeFileBytes(dir.file("out"), "before");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // SIGKILL cannot be caught and no destructor runs, so the temporary file stays as it is at
        // that moment.
        platform::OutputFile out(dir.file("out"));
        out.write(std::string(200000, 'x'));  // past the buffer: on disk
        ::kill(::getpid(), SIGKILL);
        ::_exit(0);
    }
    int status = 0;
    // Waiting also reaps the child. Until then its number would still belong to a process, and its
    // file would not count as left behind.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const std::string prefix = ".tarrock-" + std::to_string(child) + "-";
    std::set<std::string> names = namesIn(dir.path());
    ASSERT_EQ(names.size(), 2u);
    // '.' sorts before 'o', so the temporary file is first in the set. rfind with position 0 tests
    // for the prefix alone.
    EXPECT_EQ(names.begin()->rfind(prefix, 0), 0u) << *names.begin();
    EXPECT_EQ(readFileBytes(dir.file("out")), "before");

    // Another target than the killed writer's: the cleaning goes by directory, not by the name
    // being written.
    platform::writeFileReplacing(dir.file("other"), "y", 1);
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"other", "out"}));
}
#endif

TEST(InputFile, OnlyRegularFilesAreRead) {
    TempDir dir;
    fs::create_directory(dir.file("sub"));
    std::vector<std::string> refused = {dir.file("sub")};
#ifdef _WIN32
    refused.push_back("NUL");
#else
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);  // opening it would wait for a writer
    refused.push_back(dir.file("fifo"));
    refused.push_back("/dev/null");
#endif
    for (const std::string& path : refused) {
        // Written out instead of EXPECT_THROW because the path and the reason in the exception are
        // checked too.
        try {
            platform::InputFile in(path);
            ADD_FAILURE() << path << " was opened";
        } catch (const platform::IoError& e) {
            EXPECT_EQ(e.path(), path);
            EXPECT_TRUE(e.reason() == "is a directory" || e.reason() == "not a regular file") << e.reason();
        }
    }
}

TEST(Directory, ChildrenAreReachedWithoutFollowingLinks) {
    TempDir dir;
    const platform::Directory root = platform::Directory::open(dir.path());
    bool created = false;
    platform::Directory a = root.child("a", true, &created);
    EXPECT_TRUE(created);
    // The flag tells whether this call made the directory, so the second call has to set it back
    // to false.
    root.child("a", true, &created);
    EXPECT_FALSE(created);
    EXPECT_EQ(a.path(), dir.file("a"));
    // The file is named relative to the open directory a, not by a full path.
    platform::writeFileReplacing(a, "f", "1", 1);
    EXPECT_EQ(readFileBytes(dir.file("a") + platform::kPathSeparator + "f"), "1");

    EXPECT_THROW(root.child("missing", false), platform::IoError);
    EXPECT_THROW(a.child("f", true), platform::IoError);  // a file
    // A child's name must be a single component: ".." would leave the directory, and "x/y" would
    // pass through a step that is not checked for links.
    EXPECT_THROW(root.child("..", true), platform::IoError);
    EXPECT_THROW(root.child("x/y", true), platform::IoError);
    if (kWindows) return;  // the rest: POSIX-only links
    fs::create_directory_symlink(dir.file("a"), dir.file("link"));
    fs::create_symlink(dir.file("nowhere"), dir.file("dangling"));
    for (const char* name : {"link", "dangling"}) {
        // A link is refused as a link, whether or not it leads anywhere and whether or not
        // creating is allowed.
        EXPECT_THROW(root.child(name, true), platform::LinkError) << name;
        EXPECT_THROW(root.child(name, false), platform::LinkError) << name;
    }
    // The calls that may create must not have made the dangling link's target.
    EXPECT_FALSE(fs::exists(dir.file("nowhere")));
}
