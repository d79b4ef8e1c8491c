// Mirelund's window logic without widgets: a recording view answers its message boxes
// and folder dialogs and delivers the batch thread's events as a window would.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "corvane_interface.h"
#include "errors.h"
#include "fake_decompiler.h"
#include "fs.h"
#include "script_tree.h"
#include "window_logic.h"

using mirelund::Message;
using mirelund::MessageAnswer;
using mirelund::WindowLogic;
using Paths = std::vector<std::string>;

namespace {

// The separator as a string, so that it can stand first in a concatenation.
const std::string kSep(1, platform::kPathSeparator);

// root + separator + rel, with rel's "/" as the platform's separator.
std::string under(const std::string& root, std::string rel) {
    for (char& c : rel)
        if (c == '/') c = platform::kPathSeparator;
    // Only rel has its "/" converted; root is taken as it is. It may be relative too: under("b",
    // "c/2.ship") gives the text expected of belowRoot.
    return root + kSep + rel;
}

// Answers at once where a window would wait for the user. Log and Messages have no lock, so they
// belong to the thread that drives Logic; eventsWaiting may come from the batch thread and touches
// nothing but woken_, under the mutex.
class RecordingView : public mirelund::WindowView {
public:
    // Set after construction, because WindowLogic takes the view in its own constructor. It must
    // be set before the first stateChanged, which reads the state through it.
    WindowLogic* Logic = nullptr;
    // What the window showed, in order: progress and command notices, message boxes.
    std::vector<std::string> Log;
    std::vector<Message> Messages;
    // Given to Yes/No boxes only; other boxes get Ok.
    MessageAnswer Answer = MessageAnswer::Yes;
    // Without a value the folder dialog counts as cancelled.
    std::optional<std::string> Folder;
    std::vector<std::string> FolderStarts;

    // The argument is a set of bits, and one call may carry both kinds of change; the progress
    // line is then logged before "busy" or "idle".
    void stateChanged(unsigned changes) override {
        const mirelund::WindowState& s = Logic->state();
        if (changes & mirelund::kProgressChanged)
            Log.push_back("progress " + s.FileNumberText + " " + s.PercentText + " " + s.FileNameText + " bar " +
                          std::to_string(s.BarValue) + "/" + std::to_string(s.BarMaximum));
        // The word comes from the state, not from the change, so a scan outside a batch can log
        // "idle" as well.
        if (changes & mirelund::kCommandsChanged) Log.push_back(s.Busy ? "busy" : "idle");
    }
    MessageAnswer showMessage(const Message& m) override {
        Messages.push_back(m);
        // Boxes go into the same log as the state changes, which lets tests check what the window
        // already showed when a box opened.
        Log.push_back("message " + m.Title);
        return m.Buttons == mirelund::MessageButtons::YesNo ? Answer : MessageAnswer::Ok;
    }
    std::optional<std::string> chooseFolder(const std::string&, const std::string& start) override {
        FolderStarts.push_back(start);
        return Folder;
    }
    // The flag is set under the lock before the notification, so a wake-up that comes while nobody
    // waits is kept for the next wait.
    void eventsWaiting() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            woken_ = true;
        }
        wake_.notify_all();
    }

    // Delivers the batch's events on this thread, as the window's loop does, until the
    // batch has ended.
    void deliverUntilIdle() {
        // woken_ is a flag, not a count: several events may arrive for one wake-up, so a call of
        // deliverEvents has to hand over all that are waiting, or the loop could wait for a signal
        // that has already been used up.
        while (Logic->state().Busy) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // The predicate lets an earlier wake-up pass at once and ignores spurious ones.
                // The time limit turns a batch that hangs into a test failure.
                if (!wake_.wait_for(lock, std::chrono::seconds(60), [this] { return woken_; })) {
                    ADD_FAILURE() << "the batch sent no event";
                    return;
                }
                // Cleared before the delivery, not after it: an event that arrives during
                // deliverEvents sets the flag again and gets another round.
                woken_ = false;
            }
            // Called with the mutex released, so that the batch thread can go on signalling while
            // the events are handled.
            Logic->deliverEvents();
        }
    }
    // The log from the last "busy" on.
    std::vector<std::string> lastBatch() const {
        auto from = std::find(Log.rbegin(), Log.rend(), "busy");
        // base() of a reverse iterator points one past the element found, so std::prev gives
        // "busy" itself. With the log {idle, busy, progress} the result is {busy, progress}.
        // Without any "busy" the whole log is returned.
        return {from == Log.rend() ? Log.begin() : std::prev(from.base()), Log.end()};
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool woken_ = false;
};

// The order of the members matters: logic is declared last because its constructor uses view and
// world, and being last it is also destroyed first, while both still exist.
class WindowLogicTest : public ::testing::Test {
protected:
    WindowLogicTest() : logic(view, world.factory()) { view.Logic = &logic; }
    // Ticks left by an earlier scan are removed first, so exactly the given kinds are searched.
    // The numbers are indexes into Checked; in these tests 0 finds .ship files and 1 finds .wepn
    // files.
    void scan(const std::string& root, std::initializer_list<int> kinds) {
        logic.setRootText(root);
        logic.deselectAll();
        for (int k : kinds) logic.setKindChecked(static_cast<std::size_t>(k), true);
        logic.scan();
    }
    void decompile() {
        logic.decompile();
        view.deliverUntilIdle();
    }

    TempDir tmp;
    FakeWorld world;
    RecordingView view;
    WindowLogic logic;
};

TEST_F(WindowLogicTest, StartsWithTheWarningAndTheDesignState) {
    logic.start();
    ASSERT_EQ(view.Messages.size(), 1u);
    EXPECT_EQ(view.Messages[0].Text, "WARNING: Do not use this program more than once in the same folder or your old "
                                     "*.lua files may be deleted.");
    EXPECT_EQ(view.Messages[0].Title, "Mirelund");
    EXPECT_EQ(view.Messages[0].Buttons, mirelund::MessageButtons::Ok);
    EXPECT_EQ(WindowLogic::caption(), "Mirelund v.2.0");

    const mirelund::WindowState& s = logic.state();
    EXPECT_EQ(s.RootText, WindowLogic::defaultRoot());
    EXPECT_EQ(s.DirCountText, "0 directories.");
    EXPECT_EQ(s.LuaCountText, "0 script files.");
    EXPECT_EQ(s.PercentText, "0%");
    EXPECT_EQ(s.FileNumberText, "0/0");
    EXPECT_EQ(s.FileNameText, "n/a");
    // The bar's range before any scan. A scan replaces it with one that fits the number of
    // scripts.
    EXPECT_EQ(s.BarMaximum, 100);
    EXPECT_EQ(s.BarValue, 0);
    for (bool on : s.Checked) EXPECT_FALSE(on);
    EXPECT_FALSE(logic.isEnabled(mirelund::Command::Decompile));
    EXPECT_TRUE(logic.isEnabled(mirelund::Command::Scan));
    EXPECT_TRUE(logic.exit());
}

TEST_F(WindowLogicTest, ScanListsFullPathsAndShowsThemBelowTheRoot) {
    makeTree(tmp.path(), {"r.wepn", "a/1.ship", "b/c/2.ship"});
    scan(tmp.path(), {0, 1});
    // Taken once and read again after chooseDirectory and the later scans, so state() has to give
    // a reference to the live state and not a copy.
    const mirelund::WindowState& s = logic.state();
    EXPECT_EQ(s.Directories, (Paths{under(tmp.path(), "a"), under(tmp.path(), "b"), under(tmp.path(), "b/c")}));
    // Kind 0 comes before kind 1, so r.wepn is last although it lies in the root.
    EXPECT_EQ(s.Scripts, (Paths{under(tmp.path(), "a/1.ship"), under(tmp.path(), "b/c/2.ship"),
                                under(tmp.path(), "r.wepn")}));
    EXPECT_EQ(logic.belowRoot(s.Scripts[1]), under("b", "c/2.ship"));
    EXPECT_EQ(logic.belowRoot(s.Scripts[2]), "r.wepn");
    EXPECT_EQ(s.DirCountText, "3 directories.");
    EXPECT_EQ(s.LuaCountText, "3 script files.");
    // The maximum is the index of the last script, 3 - 1 = 2, since the bar counts from 0.
    EXPECT_EQ(s.BarMaximum, 2);
    EXPECT_TRUE(logic.isEnabled(mirelund::Command::Decompile));
    EXPECT_TRUE(view.Messages.empty());

    // A click in the directory list copies the full path; a rescan starts from there.
    logic.chooseDirectory(1);
    // Index 1 of the directory list is b.
    EXPECT_EQ(s.RootText, under(tmp.path(), "b"));
    logic.scan();
    // With b as the root, a/1.ship and r.wepn lie outside the scan. The ticks are unchanged.
    EXPECT_EQ(s.Scripts, Paths{under(tmp.path(), "b/c/2.ship")});
    // The text is now measured from the new root, so the leading b is gone.
    EXPECT_EQ(logic.belowRoot(s.Scripts[0]), under("c", "2.ship"));

    // A root typed with a trailing separator keeps it in the paths; the lists hide it.
    logic.setRootText(tmp.path() + kSep);
    logic.scan();
    // One separator was typed and the scan adds another. belowRoot drops both, or the shown text
    // would begin with a separator.
    EXPECT_EQ(s.Scripts[0], tmp.path() + kSep + kSep + under("a", "1.ship"));
    EXPECT_EQ(logic.belowRoot(s.Scripts[0]), under("a", "1.ship"));
}

TEST_F(WindowLogicTest, SelectAllAndDeselectAllTouchOnlyTheKinds) {
    makeTree(tmp.path(), {"a/1.ship"});
    scan(tmp.path(), {0});
    logic.selectAll();
    for (bool on : logic.state().Checked) EXPECT_TRUE(on);
    logic.deselectAll();
    for (bool on : logic.state().Checked) EXPECT_FALSE(on);
    EXPECT_EQ(logic.state().Scripts.size(), 1u);
    EXPECT_EQ(logic.state().LuaCountText, "1 script files.");
    EXPECT_TRUE(logic.isEnabled(mirelund::Command::Decompile));
}

TEST_F(WindowLogicTest, BatchShowsEachScriptMovesTheBarAndReportsSuccess) {
    makeTree(tmp.path(), {"a/1.ship", "a/2.ship", "3.ship"});
    scan(tmp.path(), {0});
    // A copy, so the list can be compared after the batch with what it was before.
    const Paths scripts = logic.state().Scripts;
    decompile();
    // Each script gives two notices: first its number, percentage and name with the bar still
    // where it was, then the bar at the script's index. For the first script the bar goes from 0
    // to 0, so its lines are equal. Percentages are rounded and padded to three digits: 1/3 gives
    // 033%, 2/3 gives 067%. "idle" comes before the box, so the commands are back when it opens.
    EXPECT_EQ(view.lastBatch(), (std::vector<std::string>{
                                    "busy",
                                    "progress 1/3 033% " + scripts[0] + " bar 0/2",
                                    "progress 1/3 033% " + scripts[0] + " bar 0/2",
                                    "progress 2/3 067% " + scripts[1] + " bar 0/2",
                                    "progress 2/3 067% " + scripts[1] + " bar 1/2",
                                    "progress 3/3 100% " + scripts[2] + " bar 1/2",
                                    "progress 3/3 100% " + scripts[2] + " bar 2/2",
                                    "idle",
                                    "message Success!",
                                }));
    EXPECT_EQ(view.Messages.back().Text, "Finished decompiling 3 script files.");
    EXPECT_TRUE(view.Messages.back().Details.empty());
    EXPECT_EQ(world.Calls, scripts);
    EXPECT_EQ(logic.state().BatchTotal, 3);
    // The lists and counts stay; the labels keep the last script.
    EXPECT_EQ(logic.state().Scripts, scripts);
    EXPECT_EQ(logic.state().FileNumberText, "3/3");
    EXPECT_TRUE(logic.isEnabled(mirelund::Command::Decompile));

    // The confirmation came first, with Yes as its default.
    const Message& confirm = view.Messages[view.Messages.size() - 2];
    // The last message is the success report, so the one before it is the question.
    EXPECT_EQ(confirm.Text, "Are you sure you wish to proceed?  If you have run Mirelund in this directory once "
                            "before then all of your decompiled scripts will be deleted.");
    EXPECT_EQ(confirm.Title, "Confirm");
    EXPECT_EQ(confirm.Buttons, mirelund::MessageButtons::YesNo);
    EXPECT_EQ(confirm.Default, MessageAnswer::Yes);
}

TEST_F(WindowLogicTest, OneScriptBatchShowsTheBarEmptyThenFull) {
    makeTree(tmp.path(), {"only.ship"});
    scan(tmp.path(), {0});
    EXPECT_EQ(logic.state().BarValue, 0);
    // One less than the count would be 0, a bar with no room to move. A single script gets a
    // maximum of 1 instead, and the bar goes to 1 when the script is done.
    EXPECT_EQ(logic.state().BarMaximum, 1);
    decompile();
    EXPECT_EQ(logic.state().FileNumberText, "1/1");
    EXPECT_EQ(logic.state().PercentText, "100%");
    EXPECT_EQ(logic.state().BarValue, 1);
    EXPECT_EQ(view.Messages.back().Text, "Finished decompiling 1 script files.");
}

TEST_F(WindowLogicTest, DecliningChangesNothingAndCreatesNothing) {
    makeTree(tmp.path(), {"a/1.ship"});
    scan(tmp.path(), {0});
    view.Answer = MessageAnswer::No;
    view.Log.clear();
    logic.decompile();
    EXPECT_EQ(view.Log, std::vector<std::string>{"message Confirm"});
    EXPECT_EQ(world.Created, 0);
    EXPECT_FALSE(logic.hasDecompiler());
    EXPECT_EQ(logic.state().FileNumberText, "0/0");
    EXPECT_EQ(logic.state().BatchTotal, 0);
    EXPECT_TRUE(logic.exit());
}

TEST_F(WindowLogicTest, OneObjectOnOneBatchThreadForEveryBatch) {
    makeTree(tmp.path(), {"a/1.ship", "a/2.ship"});
    scan(tmp.path(), {0});
    decompile();
    decompile();
    EXPECT_EQ(world.Created, 1);
    EXPECT_TRUE(logic.hasDecompiler());
    // Two scripts in each of two batches make four calls.
    ASSERT_EQ(world.CalledOn.size(), 4u);
    EXPECT_NE(world.CreatedOn, std::this_thread::get_id());
    // The object is created on the batch thread and used on that same thread, in the second batch
    // too.
    for (std::thread::id id : world.CalledOn) EXPECT_EQ(id, world.CreatedOn);
}

TEST_F(WindowLogicTest, FailedScriptsAreListedWithTheirReasons) {
    makeTree(tmp.path(), {"a/1.ship", "a/2.ship", "a/3.ship", "a/4.ship"});
    scan(tmp.path(), {0});
    const Paths s = logic.state().Scripts;
    world.Outcomes[s[0]] = {CORVANE_E_NOT_A_CHUNK, CORVANE_RESULT_NOT_A_CHUNK};
    world.Outcomes[s[2]] = {CORVANE_E_TIMEOUT, CORVANE_RESULT_TIMED_OUT};
    world.Outcomes[s[3]] = {CORVANE_E_FAILED, CORVANE_RESULT_DAMAGED_CHUNK};
    decompile();
    EXPECT_EQ(world.Calls, s);  // the batch goes on past a failure
    const Message& report = view.Messages.back();
    EXPECT_EQ(report.Title, "Some Scripts Failed");
    // The first number is the whole batch, failures included; the second is the failures alone.
    EXPECT_EQ(report.Text, "Finished decompiling 4 script files.\n3 of them could not be decompiled (paths below \"" +
                               tmp.path() + "\"):");
    // Details follow the order of the batch. The last script has only the general code
    // CORVANE_E_FAILED, so its reason must come from the result value.
    EXPECT_EQ(report.Details, (Paths{under("a", "1.ship: not a compiled Lua script"),
                                     under("a", "3.ship: stopped at the time limit"),
                                     under("a", "4.ship: the compiled script is damaged")}));
    EXPECT_EQ(report.Buttons, mirelund::MessageButtons::Ok);

    // When none worked, the title says so.
    for (const std::string& p : s) world.Outcomes[p] = {CORVANE_E_READ, CORVANE_RESULT_IO_ERROR};
    decompile();
    // Read from Messages again: the second batch added boxes, and a growing vector may move its
    // elements, which would leave the reference named report dangling.
    EXPECT_EQ(view.Messages.back().Title, "No Script Was Decompiled");
    EXPECT_EQ(view.Messages.back().Details.size(), s.size());
}

TEST_F(WindowLogicTest, DecompilerThatCannotBeMadeIsNamedAndNothingIsShown) {
    // The fixture's logic already has a working factory, so this test needs its own pair. v is
    // declared first and therefore outlives failing, which refers to it.
    RecordingView v;
    WindowLogic failing(v, []() -> std::unique_ptr<mirelund::ScriptDecompiler> {
        // Thrown on the batch thread, where the factory runs. The error has to be carried over to
        // the window's side and shown there, with its text set into the message.
        throw platform::AppError("the library libno-such-decompiler.so cannot be loaded");
    });
    v.Logic = &failing;
    makeTree(tmp.path(), {"a/1.ship"});
    failing.setRootText(tmp.path());
    failing.setKindChecked(0, true);
    failing.scan();
    failing.decompile();
    v.deliverUntilIdle();
    // The confirmation is the first box, the failure the second.
    ASSERT_EQ(v.Messages.size(), 2u);
    EXPECT_EQ(v.Messages[1].Text, "The decompiler could not be started: the library libno-such-decompiler.so cannot "
                                  "be loaded.\nNo script was decompiled.");
    EXPECT_EQ(v.Messages[1].Title, "Mirelund");
    // No script was started, so the labels stay as the scan left them.
    EXPECT_EQ(failing.state().FileNumberText, "0/0");
    EXPECT_FALSE(failing.hasDecompiler());
    EXPECT_TRUE(failing.exit());
}

TEST_F(WindowLogicTest, WhileABatchRunsEveryCommandWaits) {
    makeTree(tmp.path(), {"a/1.ship"});
    scan(tmp.path(), {0});
    std::promise<void> open;
    // The fake's calls wait on this gate, which holds the batch open for as long as the test
    // needs. A shared future can be waited on by more than one call.
    world.Gate = open.get_future().share();
    logic.decompile();
    ASSERT_TRUE(logic.state().Busy);
    for (mirelund::Command c : {mirelund::Command::EditRoot, mirelund::Command::Browse, mirelund::Command::Scan,
                                mirelund::Command::Decompile, mirelund::Command::SelectAll,
                                mirelund::Command::DeselectAll, mirelund::Command::TickKind,
                                mirelund::Command::ChooseDirectory, mirelund::Command::Exit})
        EXPECT_FALSE(logic.isEnabled(c)) << static_cast<int>(c);
    EXPECT_FALSE(logic.exit());
    // Commands that arrive anyway change nothing.
    logic.scan();
    logic.selectAll();
    logic.setRootText("elsewhere");
    EXPECT_EQ(logic.state().Scripts.size(), 1u);
    // Kind 1 was not ticked by the scan, so a tick here would show that selectAll had worked
    // during the batch.
    EXPECT_FALSE(logic.state().Checked[1]);
    EXPECT_EQ(logic.state().RootText, tmp.path());
    // The gate must open before the delivery, or deliverUntilIdle would run into its time limit.
    open.set_value();
    view.deliverUntilIdle();
    EXPECT_TRUE(logic.exit());
    EXPECT_EQ(view.Messages.back().Title, "Success!");
}

// The temporary folder is not known when the cases are listed, so each one carries a function that
// builds its root later. A lambda without captures converts to the plain function pointer.
struct RootCase {
    const char* Name;
    std::string (*Root)(const TempDir&);  // makes what it needs below the temporary folder
    std::string Text;                     // the message; ROOT stands for the root
};

// googletest finds this overload through the argument's namespace and prints the name for a
// failing case instead of the raw bytes.
void PrintTo(const RootCase& c, std::ostream* os) { *os << c.Name; }

class BadRoot : public WindowLogicTest, public ::testing::WithParamInterface<RootCase> {};

// After a batch, a scan of a root that cannot be listed clears the previous run, then
// says why in a message box.
TEST_P(BadRoot, IsAMessageAndClearsTheLastRun) {
    makeTree(tmp.path(), {"a/1.ship"});
    scan(tmp.path(), {0});
    decompile();
    // Makes sure there is something to clear; on a fresh state the checks below would pass without
    // any clearing.
    ASSERT_EQ(logic.state().PercentText, "100%");

    const std::string root = GetParam().Root(tmp);
    // The first scan and batch left their own entries, and the counts below are for the failing
    // scan alone.
    view.Log.clear();
    view.Messages.clear();
    scan(root, {0});

    std::string text = GetParam().Text;
    // The Empty case has no ROOT in its text and is compared as it stands.
    if (std::size_t at = text.find("ROOT"); at != std::string::npos) text.replace(at, 4, root);
    ASSERT_EQ(view.Messages.size(), 1u);
    EXPECT_EQ(view.Messages[0].Text, text);
    EXPECT_EQ(view.Messages[0].Title, "Mirelund");
    // The cleared state was shown before the box.
    ASSERT_GE(view.Log.size(), 2u);
    EXPECT_EQ(view.Log[view.Log.size() - 2], "idle");
    EXPECT_EQ(view.Log.back(), "message Mirelund");
    // With no scripts the bar's maximum is 1, not 0 - 1.
    EXPECT_NE(std::find(view.Log.begin(), view.Log.end(), "progress 0/0 0% n/a bar 0/1"), view.Log.end());

    const mirelund::WindowState& s = logic.state();
    EXPECT_TRUE(s.Directories.empty());
    EXPECT_TRUE(s.Scripts.empty());
    EXPECT_EQ(s.DirCountText, "0 directories.");
    EXPECT_EQ(s.LuaCountText, "0 script files.");
    EXPECT_EQ(s.PercentText, "0%");
    EXPECT_EQ(s.FileNumberText, "0/0");
    EXPECT_EQ(s.FileNameText, "n/a");
    EXPECT_EQ(s.BarValue, 0);
    EXPECT_FALSE(logic.isEnabled(mirelund::Command::Decompile));
}

// Each case is a different reason why a root cannot be listed, with its own wording. The name of
// 300 characters is longer than the 255 that common file systems allow, so the system's error text
// is shown rather than "does not exist".
INSTANTIATE_TEST_SUITE_P(
    Cases, BadRoot,
    ::testing::Values(
        RootCase{"Missing", [](const TempDir& t) { return t.path() + kSep + "nowhere"; },
                 "The folder \"ROOT\" does not exist."},
        RootCase{"MissingParent", [](const TempDir& t) { return under(t.path(), "no/such/folder"); },
                 "The folder \"ROOT\" does not exist."},
        RootCase{"AFile",
                 [](const TempDir& t) {
                     // Made when the test asks for the root, after the first scan and batch, so it
                     // does not count among their scripts.
                     makeTree(t.path(), {"file.ship"});
                     return t.path() + kSep + "file.ship";
                 },
                 "\"ROOT\" is not a folder."},
        RootCase{"Empty", [](const TempDir&) { return std::string(); },
                 "No folder is named. Type the folder of your extracted game data, or choose it with Browse."}
#ifndef _WIN32
        ,
        RootCase{"NameTooLong", [](const TempDir& t) { return t.path() + kSep + std::string(300, 'x'); },
                 "The folder \"ROOT\" cannot be read: File name too long."}
#endif
        ));

// Paths are kept relative because the temporary folder exists only once the test runs; the test
// puts it in front.
struct BrowseCase {
    const char* Name;
    std::string Root;                   // below the temporary folder ("" for none)
    std::optional<std::string> Chosen;  // what the dialog answers
    std::string Start;                  // where it opens, below the temporary folder
    std::string After;                  // the root afterwards, below the temporary folder
};

void PrintTo(const BrowseCase& c, std::ostream* os) { *os << c.Name; }

class Browse : public WindowLogicTest, public ::testing::WithParamInterface<BrowseCase> {};

TEST_P(Browse, OpensAtTheRootOrAboveAndTakesTheChoice) {
    makeTree(tmp.path(), {"data/ships/", "other/"});
    const BrowseCase& c = GetParam();
    logic.setRootText(under(tmp.path(), c.Root));
    // For the cancelled case Folder stays without a value, and the dialog then answers nothing.
    if (c.Chosen) view.Folder = under(tmp.path(), *c.Chosen);
    view.Log.clear();
    logic.browse();
    ASSERT_EQ(view.FolderStarts.size(), 1u);
    // A root that does not exist is climbed until a folder does: from data/ships/x/y past x to
    // data/ships.
    EXPECT_EQ(view.FolderStarts[0], under(tmp.path(), c.Start));
    // A choice replaces the root; a cancelled dialog leaves it as it was.
    EXPECT_EQ(logic.state().RootText, under(tmp.path(), c.After));
    EXPECT_TRUE(logic.state().Scripts.empty());  // choosing is not scanning
}

// In the second case the typed root is missing but the choice is still taken. In the third the
// root exists, so both the start and the root afterwards are data.
INSTANTIATE_TEST_SUITE_P(Cases, Browse,
                         ::testing::Values(BrowseCase{"Existing", "data/ships", "other", "data/ships", "other"},
                                           BrowseCase{"MissingBelow", "data/ships/x/y", "other", "data/ships", "other"},
                                           BrowseCase{"Cancelled", "data", std::nullopt, "data", "data"}));

}  // namespace
