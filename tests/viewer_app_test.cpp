// The main window's logic without widgets: a recording view answers its dialogs and
// questions and keeps what it was told.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "desktop.h"
#include "extract.h"
#include "hw1_writer.h"
#include "memory_settings.h"
#include "sga_writer.h"
#include "temp_dir.h"
#include "text.h"
#include "viewer_app.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Each callback stores what it was given, and the dialogs answer with values the test prepared.
// The report starts afresh with each reportStarted, but messages, notices, requests and questions
// pile up until a test clears them, so some checks compare the count before and after a step.
class RecordingView : public ViewerView {
public:
    Lines Report;
    std::string Status, Title;
    ViewerProgress Progress;
    int SelectedNode = -1;
    Lines Messages, Notices;
    std::vector<OpenArchiveRequest> OpenRequests;
    std::deque<std::optional<std::string>> ArchiveAnswers;  // nothing: Cancel
    std::optional<std::string> FolderAnswer;
    Lines Questions;
    std::function<ReplaceAnswer(const std::string&)> Answer = [](const std::string&) { return ReplaceAnswer::Replace; };
    int Closed = 0, TreeChanges = 0;

    void reportStarted() override { Report.clear(); }
    void reportLines(const std::vector<std::string>& lines) override { Report.insert(Report.end(), lines.begin(), lines.end()); }
    std::function<void()> OnTreeChanged;
    void treeChanged() override {
        ++TreeChanges;
        // Runs inside the app's own call, so the hook sees the app in exactly the state a real
        // view would find at this notification.
        if (OnTreeChanged) OnTreeChanged();
    }
    void selectNode(int node) override { SelectedNode = node; }
    void progressChanged(const ViewerProgress& p) override { Progress = p; }
    void statusChanged(std::string_view text) override { Status = text; }
    void titleChanged(std::string_view text) override { Title = text; }
    void commandsChanged() override {}
    void showMessage(std::string_view text) override { Messages.emplace_back(text); }
    void showNotice(std::string_view text) override { Notices.emplace_back(text); }
    std::optional<std::string> chooseArchive(const OpenArchiveRequest& r) override {
        OpenRequests.push_back(r);
        // Once the prepared answers are used up, the dialog counts as cancelled. A test that
        // prepares none can run the open commands without loading anything.
        if (ArchiveAnswers.empty()) return std::nullopt;
        auto a = ArchiveAnswers.front();
        ArchiveAnswers.pop_front();
        return a;
    }
    std::optional<std::string> chooseFolder(const FolderRequest&) override { return FolderAnswer; }
    ReplaceAnswer askReplace(const std::string& path) override {
        Questions.push_back(path);
        return Answer(path);
    }
    void showAbout() override {}
    void closeWindow() override { ++Closed; }
    void wake() override {}
};

// Root: readme.txt; art: ship.bin (compressed); art\fx: glow.txt; scripts: a.lua, B.LUA.
SgaWriter sampleArchive() {
    SgaWriter w;
    // Each row gives a first and an end index for subdirectories, then the same for files. The
    // root holds directories 1 and 2 and file 0; art holds directory 3 and file 1; scripts holds
    // files 3 and 4; art\fx holds file 2. Equal numbers, such as 4 and 4, mean none.
    w.Directories = {{"", 1, 3, 0, 1}, {"art", 3, 4, 1, 2}, {"scripts", 4, 4, 3, 5}, {"art\\fx", 4, 4, 2, 3}};
    w.addStored("readme.txt", "read me");
    w.addCompressed("ship.bin", std::string(2000, 's'));
    w.addStored("glow.txt", "glow");
    w.addStored("a.lua", "a");
    w.addStored("B.LUA", "b");
    return w;
}

// Gives each test its own directory, current directory, view, settings and app, with the sample
// archive written but not yet opened.
class ViewerAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        sampleArchive().writeTo(archive_);
        app_.start();
    }

    void run(Command c) {
        app_.run(c);
        // The command may return while an extraction is still under way; results are checked only
        // once the app is idle.
        app_.waitUntilIdle();
    }
    // In an SGA tree a key holds the directory's number less one and the file's index: n-1\f0 is
    // readme.txt, n0\f1 is ship.bin and n1\f4 is B.LUA. In a Homeworld 1 tree the key is the path
    // itself. A key that is not there gives 0.
    int node(const std::string& key) const { return app_.tree().find(key); }
    // Extract to... into a new folder out, of the nodes with keys (none: no selection).
    void extractTo(const std::string& out, const std::vector<std::string>& keys) {
        // Without the old output, filesBelow reports this run alone and there is no existing file
        // to ask about.
        fs::remove_all(out);
        std::vector<int> nodes;
        for (const std::string& k : keys) nodes.push_back(node(k));
        // The first key's node also becomes the current one. Without keys both the node 0 and the
        // empty list say that nothing is selected, and the whole archive is extracted.
        app_.setSelection(nodes.empty() ? 0 : nodes[0], nodes);
        run(Command::ExtractTo);
    }

    // The order of the members matters. work_ and archive_ are built from dir_, and app_ from
    // view_ and settings_. Destruction runs backwards, so the app goes before its view, and the
    // work directory is left before dir_ removes it.
    TempDir dir_;
    WorkInside work_{dir_};
    std::string archive_ = dir_.file("game.sga");
    RecordingView view_;
    MemorySettings settings_;
    ViewerApp app_{view_, &settings_};
};

}  // namespace

TEST_F(ViewerAppTest, StartsAsTheWindowOpensAndOpensThroughTheDialogs) {
    EXPECT_EQ(view_.Title, "Tarrock v1.6.0");
    EXPECT_EQ(view_.Progress, (ViewerProgress{0, 100}));
    for (Command c : {Command::Open, Command::OpenHw1, Command::SaveSelected, Command::SaveAll, Command::About})
        EXPECT_TRUE(app_.enabled(c));
    // These need an archive or a running extraction, and there is neither yet.
    for (Command c : {Command::ExtractTo, Command::OpenEntry, Command::Cancel}) EXPECT_FALSE(app_.enabled(c));

    // Each open command's dialog, Cancelled: nothing changes.
    struct Case {
        Command command;
        const char* title;
        const char* firstPair;
    } cases[] = {
        {Command::Open, "Open HW1 / HW2 / IC Archive File", "HW1 BIG Files (*.big)|*.big|HW2 BIG"},
        {Command::OpenHw1, "Open Homeworld1 .BIG Archive", "HW1 BIG Files (*.big)|*.big|All Files"},
        {Command::OpenBig, "Open Homeworld2 .BIG Archive", "HW2 BIG Files (*.big / *.grm*)|*.big;*.grm*|All"},
        {Command::OpenSga, "Open Impossible Creatures .SGA Archive", "IC SGA Files (*.sga)|*.sga|All Files"},
    };
    for (const Case& c : cases) {
        // No answer is prepared, so the dialog is cancelled, but its request has been recorded and
        // can be examined.
        run(c.command);
        const OpenArchiveRequest& r = view_.OpenRequests.back();
        EXPECT_EQ(r.Title, c.title);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // check.
        EXPECT_EQ(r.Filter.rfind(c.firstPair, 0), 0u) << r.Filter;
        EXPECT_TRUE(r.Filter.ends_with("|All supported archives (*.big;*.grm*;*.sga)|*.big;*.grm*;*.sga")) << r.Filter;
        EXPECT_EQ(r.FilterIndex, 1);
        EXPECT_EQ(r.Flags, 4);
    }
    EXPECT_EQ(app_.tree().count(), 0);
    EXPECT_EQ(view_.Title, "Tarrock v1.6.0");

    // A chosen file opens, whatever the button; the folder is remembered.
    view_.ArchiveAnswers = {archive_};
    run(Command::OpenHw1);
    EXPECT_EQ(app_.lastLoad().Result, LoadResult::Complete);
    EXPECT_EQ(settings_.Values[kSettingLastFolder], dir_.path());
    // The single prepared answer was used by the command before, so this dialog is cancelled; only
    // the folder it was offered matters.
    run(Command::Open);
    EXPECT_EQ(view_.OpenRequests.back().Folder, dir_.path());
}

TEST_F(ViewerAppTest, ACompleteLoadShowsTheArchiveAndSelectsTheRoot) {
    app_.openArchive(archive_);
    // Four directories, the root among them, and five files.
    EXPECT_EQ(app_.tree().count(), 9);
    EXPECT_EQ(view_.SelectedNode, 1);
    EXPECT_EQ(app_.currentNode(), 1);
    EXPECT_EQ(view_.Title, "game.sga - Tarrock v1.6.0");
    EXPECT_EQ(view_.Status, platform::pathToAnsi(archive_));
    EXPECT_EQ(view_.Report.size(), 21u);
    EXPECT_TRUE(view_.Notices.empty());
    EXPECT_TRUE(app_.enabled(Command::SaveAll));
    EXPECT_TRUE(app_.enabled(Command::ExtractTo));
    EXPECT_FALSE(app_.enabled(Command::OpenEntry));  // the root is a folder
    // Selecting readme.txt, a file, is what turns the command on.
    app_.setSelection(node("n-1\\f0"), {node("n-1\\f0")});
    EXPECT_TRUE(app_.enabled(Command::OpenEntry));
    EXPECT_EQ(app_.recentFiles(), Lines{archive_});
}

// When the view is told the tree changed, the layer already knows which nodes are files
// and their sizes, whatever archive was shown before (a view may draw its pictures then).
TEST_F(ViewerAppTest, TreeChangesWhenItsFilesAndSizesAreKnown) {
    Hw1Writer hw1;
    hw1.addCompressed("d\\y.bin", std::string(900, 'y'));
    hw1.writeTo(dir_.file("hw1.big"));
    struct Seen {
        // The defaults are the opposite of what the test expects.
        bool FileIsFile = false, FolderIsFile = true;
        std::int64_t Size = -1;
    };
    std::vector<Seen> seen;
    std::string file, folder;
    // The lambda holds references to file and folder, so it asks about the keys set just before
    // each load.
    view_.OnTreeChanged = [&] {
        const std::optional<ViewerApp::EntrySizes> sizes = app_.entrySizes(node(file));
        // -1 marks a node without known sizes, so a missing size cannot pass for a real one.
        seen.push_back({app_.isFileNode(node(file)), app_.isFileNode(node(folder)), sizes ? sizes->Size : -1});
    };
    // The two kinds of archive take turns, so anything kept from the one shown before would give a
    // wrong file flag or size.
    const struct {
        std::string Archive, File, Folder;
        std::int64_t Size;
    } loads[] = {
        {archive_, "n0\\f1", "n0", 2000},  // art\ship.bin, the first load of the window
        {dir_.file("hw1.big"), "d\\y.bin", "d", 900},
        {archive_, "n0\\f1", "n0", 2000},
    };
    for (const auto& load : loads) {
        file = load.File;
        folder = load.Folder;
        app_.openArchive(load.Archive);
        ASSERT_FALSE(seen.empty());
        // A load may report more than one change, and seen is not emptied between loads; the last
        // report is the one that must be right.
        EXPECT_TRUE(seen.back().FileIsFile) << load.Archive;
        EXPECT_FALSE(seen.back().FolderIsFile) << load.Archive;
        EXPECT_EQ(seen.back().Size, load.Size) << load.Archive;
    }
}

// What each kind of failed load leaves: the reason shown, nothing of the earlier
// archive, and the partial tree of a damaged archive usable.
TEST_F(ViewerAppTest, FailedLoadsSayWhyAndLeaveNothingOfTheEarlierArchive) {
    // A good archive goes first, so that the empty tree, title and path below prove that the
    // failed load cleared them.
    app_.openArchive(archive_);
    writeFileBytes(dir_.file("not.sga"), "not an archive at all");
    app_.openArchive(dir_.file("not.sga"));
    const std::string notText = platform::pathToAnsi(dir_.file("not.sga"));
    EXPECT_EQ(view_.Messages, Lines{"Invalid Archive File\n" + notText});
    EXPECT_EQ(view_.Status, "Invalid Archive File: " + notText);
    EXPECT_EQ(view_.Title, "Tarrock v1.6.0");
    EXPECT_EQ(app_.tree().count(), 0);
    EXPECT_EQ(app_.archivePath(), "");
    EXPECT_FALSE(app_.enabled(Command::ExtractTo));
    // The Part's buttons keep their state after a rejected file.
    EXPECT_TRUE(app_.enabled(Command::SaveAll));
    run(Command::SaveAll);
    EXPECT_EQ(view_.Report.back(), kNoArchiveLine);
    // Save All writes to data below the current directory, which the fixture has set to work; no
    // such folder means nothing was written.
    EXPECT_FALSE(fs::exists("data"));

    // A file that cannot be opened: no tree, the reason in the status and a notice.
    app_.openArchive(archive_);
    app_.openArchive(dir_.file("missing.sga"));
    EXPECT_EQ(app_.tree().count(), 0);
    EXPECT_EQ(view_.Title, "Tarrock v1.6.0");
    // The first notice of the test: the rejected content above was reported through Messages
    // instead.
    ASSERT_EQ(view_.Notices.size(), 1u);
    EXPECT_EQ(view_.Status, view_.Notices[0]);
    // Only the path in front is compared, because the wording of the reason comes from the system.
    EXPECT_EQ(view_.Status.rfind(platform::pathToAnsi(dir_.file("missing.sga")) + ": ", 0), 0u) << view_.Status;

    // Only a regular file is read: a folder, a pipe or a device is refused at once (a
    // pipe is never waited on), the same way.
    fs::create_directory(dir_.file("folder.sga"));
    std::vector<std::pair<std::string, std::string>> refused = {{dir_.file("folder.sga"), "is a directory"}};
#ifndef _WIN32
    ASSERT_EQ(mkfifo(dir_.file("pipe.sga").c_str(), 0600), 0);
    refused.push_back({dir_.file("pipe.sga"), "not a regular file"});
    refused.push_back({"/dev/zero", "not a regular file"});
#endif
    for (const auto& [path, why] : refused) {
        // Loaded again each time, so that a count of 0 afterwards shows the refused path emptied
        // the tree.
        app_.openArchive(archive_);
        const std::size_t notices = view_.Notices.size();
        app_.openArchive(path);
        EXPECT_EQ(app_.tree().count(), 0) << path;
        EXPECT_EQ(view_.Status, platform::pathToAnsi(path) + ": " + why);
        ASSERT_EQ(view_.Notices.size(), notices + 1) << path;
        EXPECT_EQ(view_.Notices.back(), view_.Status);
    }

    // A directory that claims files the table lacks ends the load in the file step:
    // the tree keeps what it had placed, and Save All writes what the catalogue holds.
    SgaWriter w = sampleArchive();
    // The range of scripts becomes 3 to 8 while the table ends at file 4. Files 3 and 4 are
    // placed, and file 5 stops the load, as the notice says.
    w.Directories[2].NextFile = 9;  // scripts claims files the table does not hold
    w.writeTo(dir_.file("damaged.sga"));
    const std::size_t notices = view_.Notices.size();
    app_.openArchive(dir_.file("damaged.sga"));
    EXPECT_EQ(app_.lastLoad().Result, LoadResult::EndedEarly);
    EXPECT_EQ(view_.Title, "damaged.sga - Tarrock v1.6.0");
    ASSERT_EQ(view_.Notices.size(), notices + 1);
    EXPECT_EQ(view_.Notices.back(), platform::pathToAnsi(dir_.file("damaged.sga")) +
                                    ": load stopped: directory 2 names file 5, outside the file table of 5");
    EXPECT_NE(node("n1\\f4"), 0);
    // glow.txt belongs to directory 3, which comes after the one that stopped the load, so it got
    // no node. It is still extracted below, from the catalogue.
    EXPECT_EQ(node("n2\\f2"), 0);
    run(Command::SaveAll);
    EXPECT_EQ(filesBelow("data"), (std::map<std::string, std::string>{{"readme.txt", "read me"},
                                                                       {"art/ship.bin", std::string(2000, 's')},
                                                                       {"art/fx/glow.txt", "glow"},
                                                                       {"scripts/a.lua", "a"},
                                                                       {"scripts/B.LUA", "b"}}));
    // The directories claim 1 + 1 + 6 + 1 = 9 files; the four skipped ones are numbers 5 to 8,
    // which the table lacks.
    EXPECT_EQ(view_.Status, "5 of 9 entries extracted, 4 skipped: see the log");
}

// A Homeworld 1 archive: the two Save buttons stay off; Extract to... and Open work on
// it, each file dated by its record.
TEST_F(ViewerAppTest, Hw1ArchivesAreExtractedThroughExtractToAndOpen) {
    // The SGA archive turns the Save buttons on first, so the checks below show that the second
    // load turns them off.
    app_.openArchive(archive_);
    Hw1Writer w;
    w.addStored("d\\x.txt", "ex", 1111111111);
    w.addCompressed("d\\e\\y.bin", std::string(900, 'y'), 1222222222);
    w.addStored("top.txt", "top", 1333333333);
    w.writeTo(dir_.file("hw1.big"));
    app_.openArchive(dir_.file("hw1.big"));
    EXPECT_EQ(app_.archiveKind(), ArchiveKind::Hw1);
    EXPECT_EQ(view_.Title, "hw1.big - Tarrock v1.6.0");
    EXPECT_FALSE(app_.enabled(Command::SaveSelected));
    EXPECT_FALSE(app_.enabled(Command::SaveAll));
    EXPECT_TRUE(app_.enabled(Command::ExtractTo));
    EXPECT_FALSE(app_.enabled(Command::OpenEntry));  // the root is a folder
    app_.setSelection(node("d\\x.txt"), {node("d\\x.txt")});
    EXPECT_TRUE(app_.enabled(Command::OpenEntry));

    const std::string out = dir_.file("out");
    view_.FolderAnswer = out;
    const struct {
        std::vector<std::string> keys;
        std::map<std::string, std::string> files;
    } cases[] = {
        {{"d\\e"}, {{"d/e/y.bin", std::string(900, 'y')}}},
        {{"top.txt", "d\\x.txt"}, {{"top.txt", "top"}, {"d/x.txt", "ex"}}},
        {{}, {{"d/x.txt", "ex"}, {"d/e/y.bin", std::string(900, 'y')}, {"top.txt", "top"}}},
    };
    for (const auto& c : cases) {
        extractTo(out, c.keys);
        EXPECT_EQ(filesBelow(out), c.files);
        EXPECT_TRUE(app_.lastExtract().complete()) << app_.lastExtract().summary();
    }
    // The last case extracted everything, so the files whose times are checked here are still in
    // out.
    EXPECT_EQ(platform::modificationTime(platform::nativePath(out + "\\d\\e\\y.bin")), 1222222222);
    EXPECT_EQ(platform::modificationTime(platform::nativePath(out + "\\top.txt")), 1333333333);
    EXPECT_FALSE(fs::exists("data"));

    std::vector<std::string> opened;
    // The hook receives the path that would go to the desktop, so no other program is started.
    platform::setDesktopOpenHook([&](const std::string& p) { opened.push_back(p); });
    EXPECT_FALSE(app_.activate(node("d\\e")));  // a folder: the view expands it
    EXPECT_TRUE(app_.activate(node("d\\e\\y.bin")));
    app_.waitUntilIdle();
    // The hook refers to the local list opened, so it has to be removed before the test returns.
    platform::setDesktopOpenHook(nullptr);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(readFileBytes(opened[0]), std::string(900, 'y'));
    EXPECT_EQ(platform::modificationTime(opened[0]), 1222222222);
}

// The Part's two commands end with a summary, and a message box when anything was
// skipped or failed.
TEST_F(ViewerAppTest, SaveCommandsEndWithASummary) {
    app_.openArchive(archive_);
    run(Command::SaveAll);
    EXPECT_EQ(view_.Status, "5 files extracted");
    EXPECT_TRUE(view_.Messages.empty());
    EXPECT_EQ(view_.Report.back(), "...Extract finished");
    EXPECT_EQ(view_.Progress.EntriesDone, 5);
    EXPECT_EQ(view_.Progress.EntriesTotal, 5);

    // The selection list is empty: Save Selected goes by the current node, here ship.bin.
    app_.setSelection(node("n0\\f1"), {});
    run(Command::SaveSelected);
    EXPECT_EQ(view_.Status, "1 file extracted");
    app_.setSelection(node("n0"), {});
    run(Command::SaveSelected);
    // A folder as the current node is refused in the status line, without a message box.
    EXPECT_EQ(view_.Status, "No file extracted: Cannot extract directory");
    EXPECT_TRUE(view_.Messages.empty());

    // Cut short after the first entry: the entries whose bytes are gone are skipped.
    const std::string bytes = readFileBytes(archive_);
    // The first entry, "read me", is 7 bytes long, so the cut keeps exactly that one whole and
    // removes the bytes of the other four.
    writeFileBytes(archive_, bytes.substr(0, app_.catalogues().Sga.FileHeader.DataOffset + 7));
    app_.openArchive(archive_);
    run(Command::SaveAll);
    EXPECT_EQ(view_.Status, "1 of 5 entries extracted, 4 skipped: see the log");
    EXPECT_EQ(view_.Messages, Lines{view_.Status});
    EXPECT_FALSE(app_.lastExtract().complete());
}

TEST_F(ViewerAppTest, ExtractToWritesTheSelectionBelowTheChosenFolder) {
    app_.openArchive(archive_);
    const std::string out = dir_.file("out");
    view_.FolderAnswer = out;
    struct Case {
        std::vector<std::string> keys;
        std::map<std::string, std::string> files;
    } cases[] = {
        {{"n0"}, {{"art/ship.bin", std::string(2000, 's')}, {"art/fx/glow.txt", "glow"}}},
        {{"n1\\f4", "n-1\\f0"}, {{"readme.txt", "read me"}, {"scripts/B.LUA", "b"}}},
        {{},
         {{"readme.txt", "read me"},
          {"art/ship.bin", std::string(2000, 's')},
          {"art/fx/glow.txt", "glow"},
          {"scripts/a.lua", "a"},
          {"scripts/B.LUA", "b"}}},
    };
    for (const Case& c : cases) {
        extractTo(out, c.keys);
        EXPECT_EQ(filesBelow(out), c.files);
        EXPECT_TRUE(app_.lastExtract().complete());
        // The expected text follows the number of files: "1 file" but "2 files".
        EXPECT_EQ(view_.Status, std::to_string(c.files.size()) + (c.files.size() == 1 ? " file" : " files") +
                                    " extracted");
    }
    // extractTo removes the folder before each run, so no file was in the way.
    EXPECT_TRUE(view_.Questions.empty());
    EXPECT_EQ(settings_.Values[kSettingExtractFolder], out);
    EXPECT_FALSE(fs::exists("data"));

    // Cancelling the folder dialog does nothing.
    view_.FolderAnswer.reset();
    // Called directly, without the helper's wait, so that a run started by mistake would still
    // show as running.
    app_.run(Command::ExtractTo);
    EXPECT_FALSE(app_.running());
}

// Existing files: each answer of the question, in plan order.
TEST_F(ViewerAppTest, ExtractToAsksBeforeReplacingAFile) {
    app_.openArchive(archive_);
    const std::string out = dir_.file("out");
    view_.FolderAnswer = out;
    app_.setSelection(node("n1"), {node("n1")});  // scripts: a.lua, B.LUA
    // first answers the first question; questions is how often the view must be asked, and a and b
    // are what the two files must hold afterwards. ReplaceAll and Cancel settle the matter with
    // one question, while Replace and Skip apply to one file each.
    struct Case {
        ReplaceAnswer first;
        std::size_t questions;
        const char* a;
        const char* b;
        const char* status;
    } cases[] = {
        {ReplaceAnswer::Replace, 2, "a", "b", "2 files extracted"},
        {ReplaceAnswer::ReplaceAll, 1, "a", "b", "2 files extracted"},
        {ReplaceAnswer::Skip, 2, "old a", "b", "1 file extracted, 1 existing file kept"},
        {ReplaceAnswer::Cancel, 1, "old a", "old b", "Extraction cancelled: 0 of 2 entries extracted"},
    };
    for (const Case& c : cases) {
        // The old files are written anew for each case, since the case before may have replaced
        // them.
        fs::create_directories(out + "/scripts");
        writeFileBytes(out + "/scripts/a.lua", "old a");
        writeFileBytes(out + "/scripts/B.LUA", "old b");
        view_.Questions.clear();
        // The counter lives in the lambda, and a new lambda is made for each case, so it starts at
        // 0: the first question gets c.first and a second one Replace.
        view_.Answer = [&, n = 0](const std::string&) mutable {
            return n++ == 0 ? c.first : ReplaceAnswer::Replace;
        };
        run(Command::ExtractTo);
        EXPECT_EQ(view_.Questions.size(), c.questions) << c.status;
        EXPECT_EQ(readFileBytes(out + "/scripts/a.lua"), c.a) << c.status;
        EXPECT_EQ(readFileBytes(out + "/scripts/B.LUA"), c.b) << c.status;
        EXPECT_EQ(view_.Status, c.status);
        EXPECT_TRUE(view_.Messages.empty()) << c.status;
    }
}

TEST_F(ViewerAppTest, CancelStopsBeforeTheNextEntryAndCloseWaitsForTheEnd) {
    app_.openArchive(archive_);
    const std::string out = dir_.file("out");
    view_.FolderAnswer = out;
    fs::create_directories(out);
    writeFileBytes(out + "/readme.txt", "old");
    // Nothing selected means the whole archive, hence the 5 entries in the status. Only readme.txt
    // exists beforehand, so it brings the question.
    app_.setSelection(0, {});
    // Cancel while the question is asked; then a close that must wait for the end.
    view_.Answer = [&](const std::string&) {
        EXPECT_TRUE(app_.enabled(Command::Cancel));
        EXPECT_FALSE(app_.enabled(Command::Open));
        // A close during a run is refused but remembered: the view is told to close once the run
        // has ended, which the count of 1 below confirms.
        EXPECT_FALSE(app_.requestClose());
        app_.run(Command::Cancel);
        // The answer allows the replacement, yet the file keeps "old", because the cancel given
        // just before takes precedence.
        return ReplaceAnswer::Replace;
    };
    run(Command::ExtractTo);
    EXPECT_EQ(view_.Status, "Extraction cancelled: 0 of 5 entries extracted");
    EXPECT_EQ(filesBelow(out), (std::map<std::string, std::string>{{"readme.txt", "old"}}));
    EXPECT_EQ(view_.Closed, 1);
    // With nothing running any more, the close is allowed at once.
    EXPECT_TRUE(app_.requestClose());
}

TEST_F(ViewerAppTest, OpenExtractsTheFileIntoAPrivateFolderAndHandsItToTheDesktop) {
    std::vector<std::string> opened;
    platform::setDesktopOpenHook([&](const std::string& p) { opened.push_back(p); });
    std::string folder;
    {
        RecordingView view;
        // A second app in its own block, so that its destructor runs before the test ends and the
        // folder's removal can be checked. It also has no settings to keep anything in.
        ViewerApp app(view, nullptr);
        app.openArchive(archive_);
        EXPECT_FALSE(app.activate(app.tree().find("n0")));  // a folder: the view expands it
        EXPECT_TRUE(app.activate(app.tree().find("n0\\f1")));
        app.waitUntilIdle();
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(readFileBytes(opened[0]), std::string(2000, 's'));
        // Two steps up from art/ship.bin lies the private folder itself, with the archive's own
        // path rebuilt below it.
        folder = fs::path(opened[0]).parent_path().parent_path().string();
        EXPECT_TRUE(opened[0].ends_with(platform::nativePath("art\\ship.bin"))) << opened[0];
#ifndef _WIN32
        // The owner has full access, and group and others have none.
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
#endif
        EXPECT_FALSE(fs::exists("data"));
    }
    platform::setDesktopOpenHook({});
    EXPECT_FALSE(fs::exists(folder));  // removed with the window
}

TEST_F(ViewerAppTest, RecentFilesKeepTheLastEightAndSurviveARestart) {
    std::vector<std::string> paths;
    for (int i = 0; i < 10; ++i) {
        paths.push_back(dir_.file("a" + std::to_string(i) + ".sga"));
        sampleArchive().writeTo(paths.back());
        app_.openArchive(paths.back());
    }
    // The list already contains this file: opening it again moves it to the front and adds no
    // second entry.
    app_.openArchive(paths[5]);
    // Ten files were opened, so a0 and a1, the oldest, have dropped out of the eight places.
    const Lines expected = {paths[5], paths[9], paths[8], paths[7], paths[6], paths[4], paths[3], paths[2]};
    EXPECT_EQ(app_.recentFiles(), expected);

    RecordingView view;
    // A new app on the same settings object shows what would be found after a restart.
    ViewerApp again(view, &settings_);
    EXPECT_EQ(again.recentFiles(), expected);
    // Index 0 is a5, so index 1 is a9. Opening it changes the first two places only, and a8 stays
    // at index 2 for the next step.
    again.openRecent(1);
    EXPECT_EQ(again.archivePath(), paths[9]);
    fs::remove(paths[8]);
    // The file is gone: the app says so in a message, keeps the archive that is open and takes the
    // entry off the list, leaving seven.
    again.openRecent(2);
    EXPECT_EQ(again.archivePath(), paths[9]);
    EXPECT_EQ(view.Messages.size(), 1u);
    EXPECT_EQ(again.recentFiles().size(), 7u);
}

TEST_F(ViewerAppTest, DebugToFileIsAToggleTheRunsRead) {
    EXPECT_FALSE(app_.checked(Command::DebugToFile));
    app_.run(Command::DebugToFile);
    EXPECT_TRUE(app_.checked(Command::DebugToFile));
    // The switch is set before the load, because each run reads it for itself.
    app_.openArchive(archive_);
    EXPECT_TRUE(fs::exists(archive_ + ".debug.txt"));
    run(Command::SaveAll);
    // Loading and extracting write separate files, both named by adding to the archive's full
    // path, so they lie beside it.
    EXPECT_TRUE(fs::exists(archive_ + ".debug.extract.txt"));
    app_.run(Command::DebugToFile);
    EXPECT_FALSE(app_.checked(Command::DebugToFile));
}
