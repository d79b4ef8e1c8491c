#include "window_logic.h"

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "decompiler_binding.h"
#include "fs.h"
#include "scan.h"
#include "version.h"

namespace mirelund {
namespace {

const char* const kProgramTitle = "Mirelund";

const char* const kStartUpWarning =
    "WARNING: Do not use this program more than once in the same folder or your old *.lua files may be deleted.";
const char* const kConfirmation =
    "Are you sure you wish to proceed?  If you have run Mirelund in this directory once before then all of your "
    "decompiled scripts will be deleted.";
const char* const kBrowseTitle = "Choose your HW2 extracted Data directory";

// The design's texts of the progress area.
const char* const kPercentAtRest = "0%";
const char* const kFileNumberAtRest = "0/0";
const char* const kFileNameAtRest = "n/a";

// The message for a root that the scan could not list.
Message rootMessage(const std::string& root, const ScanResult& scan) {
    std::string text;
    if (root.empty()) {
        text = "No folder is named. Type the folder of your extracted game data, or choose it with Browse.";
    } else {
        // Called only for a root that was not listed, so the default branch covers the states in
        // which the folder exists but could not be read, and only that branch uses RootError.
        switch (scan.Root) {
        case RootState::Missing: text = "The folder \"" + root + "\" does not exist."; break;
        case RootState::NotADirectory: text = "\"" + root + "\" is not a folder."; break;
        default: text = "The folder \"" + root + "\" cannot be read: " + scan.RootError + "."; break;
        }
    }
    return {text, kProgramTitle};
}

// The folder a folder dialog opens at for path: path itself, else the nearest folder
// above it that exists, else "".
std::string existingFolderAtOrAbove(std::string path) {
    // Each round cuts at the last separator, so the path gets shorter and the loop ends. With only
    // "/mod" on disk, "/mod/data/ship" is tried, then "/mod/data", then "/mod" is returned. A name
    // without a separator has nothing above it and gives "".
    while (!path.empty()) {
        if (platform::directoryExists(path)) return path;
        std::size_t cut = path.find_last_of(platform::kPathSeparator);
        if (cut == std::string::npos) return "";
        // Cutting at position 0 would leave an empty string, so the file system's root is returned
        // as the separator itself.
        if (cut == 0) return std::string(1, platform::kPathSeparator);
        path.resize(cut);
    }
    return "";
}

}  // namespace

// One event of a batch, in the order the batch thread gave them.
struct WindowLogic::Event {
    enum class Kind { Script, BarValue, Finished, NotStarted } What = Kind::Script;
    std::string FileName, FileNumber, Percent;  // Script
    int Value = 0;                              // BarValue: the value the batch gave
    BatchOutcome Outcome;                       // Finished
    std::string Error;                          // NotStarted
};

// The one thread that runs batches, and the queue of their events for the window.
class WindowLogic::BatchThread {
public:
    explicit BatchThread(WindowView& view) : view_(view), thread_([this] { loop(); }) {}
    ~BatchThread() {
        {
            // The flag is set under the mutex so that it cannot change between loop's test and its
            // sleep, which would lose the wake-up and leave join waiting forever.
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();  // after the job that runs, if one does
    }

    void submit(std::function<void()> job) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            job_ = std::move(job);
        }
        wake_.notify_all();
    }

    // From the batch thread: queues event and wakes the window when the queue was empty.
    void post(Event event) {
        bool wake;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Once the logic is being destroyed the window will not drain the queue again, so late
            // events are dropped.
            if (stopping_) return;
            wake = events_.empty();
            events_.push_back(std::move(event));
        }
        // One call serves all events queued before the window drains: three posts in a row wake it
        // once, because deliverEvents goes on until the queue is empty. The call is made after the
        // mutex is released, so the view's code never runs under it.
        if (wake) view_.eventsWaiting();
    }

    // True once the logic is going: a running batch ends before its next script.
    bool stopping() {
        std::lock_guard<std::mutex> lock(mutex_);
        return stopping_;
    }

    // The oldest waiting event, if any.
    std::optional<Event> take() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (events_.empty()) return std::nullopt;
        Event e = std::move(events_.front());
        events_.pop_front();
        return e;
    }

private:
    void loop() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            // The condition is tested before sleeping and after every wake-up, so a job submitted
            // early is not missed and a spurious wake-up does nothing.
            wake_.wait(lock, [this] { return stopping_ || job_; });
            // The job is looked at before stopping_, so a job already submitted when the logic
            // goes is still started; it can learn of the stop through stopping().
            if (!job_) return;  // stopping, nothing left to run
            std::function<void()> job = std::move(job_);
            // A moved-from std::function has an unspecified value, so the slot is emptied
            // explicitly; otherwise the same job could seem to be waiting again.
            job_ = nullptr;
            // The job calls post and stopping, which lock this same mutex, so running it with the
            // lock held would deadlock.
            lock.unlock();
            job();
            lock.lock();
        }
    }

    WindowView& view_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::function<void()> job_;
    std::deque<Event> events_;
    bool stopping_ = false;
    std::thread thread_;  // last: starts once the rest is made
};

WindowLogic::WindowLogic(WindowView& view, DecompilerFactory create) : view_(view), create_(std::move(create)) {
    if (!create_) create_ = [] { return createCorvaneDecompiler(); };
    state_.RootText = defaultRoot();
}

WindowLogic::~WindowLogic() = default;

std::string WindowLogic::caption() {
    platform::ProgramVersion v = platform::programVersion();
    return std::string(kProgramTitle) + " v." + std::to_string(v.Major) + "." + std::to_string(v.Minor);
}

std::string WindowLogic::defaultRoot() {
    if constexpr (platform::kPathSeparator == '\\') {
        return "C:\\HW2_Extracted";
    } else {
        const char* home = std::getenv("HOME");
        // Without HOME the result is "/HW2_Extracted", since building a std::string from a null
        // pointer is not allowed.
        return std::string(home ? home : "") + "/HW2_Extracted";
    }
}

bool WindowLogic::isEnabled(Command command) const {
    // Busy comes first and covers Exit too, so the window cannot be closed by the user during a
    // batch.
    if (state_.Busy) return false;
    if (command == Command::Decompile) return !state_.Scripts.empty();
    return true;
}

void WindowLogic::start() { view_.showMessage({kStartUpWarning, kProgramTitle}); }

void WindowLogic::setRootText(std::string text) {
    if (isEnabled(Command::EditRoot)) state_.RootText = std::move(text);
}

void WindowLogic::setKindChecked(std::size_t index, bool checked) {
    if (isEnabled(Command::TickKind) && index < state_.Checked.size()) state_.Checked[index] = checked;
}

void WindowLogic::selectAll() {
    if (!isEnabled(Command::SelectAll)) return;
    state_.Checked.fill(true);
    notify(kKindsChanged);
}

void WindowLogic::deselectAll() {
    if (!isEnabled(Command::DeselectAll)) return;
    state_.Checked.fill(false);
    notify(kKindsChanged);
}

void WindowLogic::chooseDirectory(std::size_t row) {
    // A row outside the list is ignored, including a "no selection" of -1, which becomes a huge
    // std::size_t.
    if (!isEnabled(Command::ChooseDirectory) || row >= state_.Directories.size()) return;
    state_.RootText = state_.Directories[row];
    notify(kRootChanged);
}

void WindowLogic::browse() {
    if (!isEnabled(Command::Browse)) return;
    std::optional<std::string> folder = view_.chooseFolder(kBrowseTitle, existingFolderAtOrAbove(state_.RootText));
    if (!folder) return;
    state_.RootText = std::move(*folder);
    notify(kRootChanged);
}

void WindowLogic::scan() {
    if (!isEnabled(Command::Scan)) return;
    std::vector<std::string> kinds;
    // Kinds are passed in the table's order, while the tick is looked up by the kind's own Index,
    // so the two need not agree.
    for (const ScriptKind& kind : kScriptKinds)
        if (state_.Checked[static_cast<std::size_t>(kind.Index)]) kinds.emplace_back(kind.Caption);

    ScanResult scan = scanForScripts(state_.RootText, kinds);
    // Kept apart from RootText, which the user may edit after the scan: the lists and the report
    // cut their paths by the root these entries were found under.
    state_.ScannedRoot = state_.RootText;
    // Both count texts are made from scan before its vectors are moved out below; afterwards they
    // would count emptied lists.
    state_.DirCountText = directoryCountText(scan);
    state_.LuaCountText = scriptCountText(scan);
    state_.Directories = std::move(scan.Directories);
    state_.Scripts = std::move(scan.Scripts);
    // A new run: the last batch's progress goes, and the bar's range is the new batch's.
    state_.PercentText = kPercentAtRest;
    state_.FileNumberText = kFileNumberAtRest;
    state_.FileNameText = kFileNameAtRest;
    state_.BarValue = 0;
    // The bar counts from 0, so 40 scripts give a maximum of 39. One script would give 0, an empty
    // range, and is raised to 1. With no scripts the old maximum stays, as no batch can start.
    if (!state_.Scripts.empty()) state_.BarMaximum = std::max(static_cast<int>(state_.Scripts.size()) - 1, 1);
    notify(kListsChanged | kProgressChanged | kCommandsChanged);

    if (scan.Root != RootState::Listed) view_.showMessage(rootMessage(state_.ScannedRoot, scan));
}

void WindowLogic::decompile() {
    if (!isEnabled(Command::Decompile)) return;
    MessageAnswer answer = view_.showMessage({kConfirmation, "Confirm", MessageButtons::YesNo, MessageAnswer::Yes});
    if (answer != MessageAnswer::Yes) return;

    state_.BatchTotal = static_cast<std::int32_t>(state_.Scripts.size());
    state_.Busy = true;
    notify(kCommandsChanged);
    if (!batchThread_) batchThread_ = std::make_unique<BatchThread>(view_);
    // The job gets its own copy of the list, so the batch thread does not read state_, which
    // belongs to the window's thread.
    batchThread_->submit([this, scripts = state_.Scripts] { runBatchJob(scripts); });
}

void WindowLogic::runBatchJob(const std::vector<std::string>& scripts) {
    // Sends what the batch shows to the window's thread, in order.
    class QueuedPorts : public BatchPorts {
    public:
        explicit QueuedPorts(BatchThread& thread) : thread_(thread) {}
        void showScript(const std::string& fileName, const std::string& fileNumber,
                        const std::string& percent) override {
            Event e;
            e.FileName = fileName;
            e.FileNumber = fileNumber;
            e.Percent = percent;
            thread_.post(std::move(e));
        }
        void setProgressValue(int value) override {
            Event e;
            e.What = Event::Kind::BarValue;
            e.Value = value;
            thread_.post(std::move(e));
        }
        bool stopRequested() override { return thread_.stopping(); }

    private:
        BatchThread& thread_;
    };

    QueuedPorts ports(*batchThread_);
    Event end;
    // A std::exception is turned into an event here, because one that left the thread's function
    // would end the program. Either way an end event is posted after the script events, and
    // without it Busy would stay set.
    try {
        end.Outcome = runBatch(scripts, decompiler_, create_, ports);
        end.What = Event::Kind::Finished;
    } catch (const std::exception& e) {
        end.What = Event::Kind::NotStarted;
        end.Error = e.what();
    }
    hasDecompiler_ = decompiler_ != nullptr;
    batchThread_->post(std::move(end));
}

void WindowLogic::apply(Event& e) {
    switch (e.What) {
    case Event::Kind::Script:
        state_.FileNameText = std::move(e.FileName);
        state_.FileNumberText = std::move(e.FileNumber);
        state_.PercentText = std::move(e.Percent);
        notify(kProgressChanged);
        break;
    case Event::Kind::BarValue:
        // A one-script batch has the range 0 to 0: it shows as 0 to 1, full once done.
        state_.BarValue = state_.BatchTotal == 1 ? 1 : e.Value;
        notify(kProgressChanged);
        break;
    case Event::Kind::Finished:
        // Busy is cleared and the view told before the modal box opens, so the commands are
        // already enabled while the report is up.
        state_.Busy = false;
        notify(kCommandsChanged);
        view_.showMessage(batchReport(e.Outcome, state_.ScannedRoot));
        break;
    case Event::Kind::NotStarted:
        state_.Busy = false;
        notify(kCommandsChanged);
        view_.showMessage({"The decompiler could not be started: " + e.Error + ".\nNo script was decompiled.",
                           kProgramTitle});
        break;
    }
}

void WindowLogic::deliverEvents() {
    // Before the first batch there is no queue to drain.
    if (!batchThread_) return;
    // One at a time: a message box shown for one event may deliver the next ones.
    while (std::optional<Event> e = batchThread_->take()) apply(*e);
}

bool WindowLogic::exit() const { return isEnabled(Command::Exit); }

std::string_view WindowLogic::belowRoot(const std::string& entry) const {
    return pathBelow(state_.ScannedRoot, entry);
}

std::string_view pathBelow(const std::string& root, const std::string& entry) {
    std::string_view view(entry);
    // The entry must be longer than root, which keeps the index root.size() in range, and a
    // separator must follow the prefix: below "/mod", "/model/x" is returned whole. The result
    // points into entry and must not outlive it.
    if (view.size() > root.size() && view.compare(0, root.size(), root) == 0 &&
        view[root.size()] == platform::kPathSeparator)
        view.remove_prefix(root.size() + 1);
    return view;
}

Message batchReport(const BatchOutcome& outcome, const std::string& root) {
    std::string finished = "Finished decompiling " + std::to_string(outcome.BatchTotal) + " script files.";
    // Returning here first also keeps a total of 0 without failures from matching the "all failed"
    // test below.
    if (outcome.Failures.empty()) return {finished, "Success!"};
    const std::size_t failed = outcome.Failures.size();
    Message m;
    m.Title = failed == static_cast<std::size_t>(outcome.BatchTotal) ? "No Script Was Decompiled"
                                                                      : "Some Scripts Failed";
    m.Text = finished + "\n" + std::to_string(failed) + " of them could not be decompiled (paths below \"" + root +
             "\"):";
    for (const ScriptFailure& f : outcome.Failures)
        m.Details.push_back(std::string(pathBelow(root, f.Script)) + ": " + f.Reason);
    return m;
}

}  // namespace mirelund
