/*
 * Carries out the viewer's commands: archives are loaded on the calling thread, extractions run on
 * one worker thread at a time. The worker puts its events, its replace questions and its end into
 * queue_ under mutex_ and wakes the view; deliverEvents() then hands them over on the view's
 * thread, and finish() joins the worker and shows the outcome. While running_ is set no archive is
 * opened and no second run starts, because the worker reads the catalogues by reference.
 * Cancelling only raises cancel_; the run is over when finish() has been through.
 */
#include "viewer_app.h"

#include "desktop.h"
#include "errors.h"
#include "extract.h"
#include "extract_archive.h"
#include "fs.h"
#include "hw1_reader.h"
#include "output_path.h"
#include "sga_tree.h"
#include "text.h"
#include "version.h"

namespace {

const char* const kMenuTitle = "Open HW1 / HW2 / IC Archive File";
const char* const kMenuFilter =
    "HW1 BIG Files (*.big)|*.big|HW2 BIG Files (*.big / *.grm*)|*.big;*.grm*|IC SGA Files (*.sga)|*.sga|"
    "DoW SGA Files (*.sga)|*.sga|All Files (*.*)|*.*";
// Added after every dialog's own pairs, so that their positions stay.
const char* const kAllSupported = "|All supported archives (*.big;*.grm*;*.sga)|*.big;*.grm*;*.sga";

// The dialog texts that belong to one Open command.
struct OpenButton {
    Command Which;
    const char* Title;
    const char* Filter;
};
// chooseAndOpen() looks its command up here; an Open command without a row would get a dialog with
// no title and no filter.
const OpenButton kOpenDialogs[] = {
    {Command::Open, kMenuTitle, kMenuFilter},
    {Command::OpenHw1, "Open Homeworld1 .BIG Archive", "HW1 BIG Files (*.big)|*.big|All Files (*.*)|*.*"},
    {Command::OpenBig, "Open Homeworld2 .BIG Archive", "HW2 BIG Files (*.big / *.grm*)|*.big;*.grm*|All Files (*.*)|*.*"},
    {Command::OpenSga, "Open Impossible Creatures .SGA Archive", "IC SGA Files (*.sga)|*.sga|All Files (*.*)|*.*"},
};

// The folder a path lies in ("" when it names none).
std::string folderOf(const std::string& path) {
#ifdef _WIN32
    // Windows takes both separators; elsewhere a backslash can be part of a file name.
    const std::size_t last = path.find_last_of("\\/");
#else
    const std::size_t last = path.rfind('/');
#endif
    // A file directly in the root keeps the separator: "/demo.sga" gives "/", while
    // "/games/demo.sga" gives "/games".
    return last == std::string::npos ? std::string() : path.substr(0, last == 0 ? 1 : last);
}

}  // namespace

// Hands a load's events to the view at once (a load runs on the view's thread).
// Messages name the archive.
class ViewerApp::DirectEvents : public ViewerEvents {
public:
    DirectEvents(ViewerApp& app, std::string messageSuffix) : app_(app), suffix_(std::move(messageSuffix)) {}
    void reportStarted() override { app_.view_.reportStarted(); }
    void logLine(std::string_view line) override { app_.view_.reportLines({std::string(line)}); }
    bool debugToFile() const override { return app_.bDebugToFile.load(); }
    void progress(const ViewerProgress& p) override { app_.view_.progressChanged(p); }
    void status(std::string_view text) override { app_.view_.statusChanged(text); }
    void message(std::string_view text) override { app_.view_.showMessage(std::string(text) + suffix_); }

private:
    ViewerApp& app_;
    std::string suffix_;
};

// Queues a running command's events for the view's thread.
class ViewerApp::QueuedEvents : public ViewerEvents {
public:
    explicit QueuedEvents(ViewerApp& app) : app_(app) {}
    void logLine(std::string_view line) override { app_.post(Queued(Queued::Kind::Line, std::string(line))); }
    // Called on the worker while the view's thread may switch the flag, as DebugToFile stays
    // enabled during a run; hence the atomic load.
    bool debugToFile() const override { return app_.bDebugToFile.load(); }
    void progress(const ViewerProgress& p) override {
        Queued q(Queued::Kind::Progress);
        q.Progress = p;
        app_.post(std::move(q));
    }
    void status(std::string_view text) override { app_.post(Queued(Queued::Kind::Status, std::string(text))); }
    void message(std::string_view text) override { app_.post(Queued(Queued::Kind::Message, std::string(text))); }

private:
    ViewerApp& app_;
};

// settings may be null: then nothing is remembered between runs. The view and the store are held
// by reference and pointer and must outlive this object.
ViewerApp::ViewerApp(ViewerView& view, SettingsStore* settings) : view_(view), settings_(settings), recent_(settings) {}

ViewerApp::~ViewerApp() {
    // Still joinable means that finish() has not run for the last extraction.
    if (worker_.joinable()) {
        cancel_ = true;
        // Questions are answered with Cancel until the command has ended.
        bool finished = false;
        while (!finished) {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return !queue_.empty(); });
            std::deque<Queued> items;
            // Taken out under the lock and handled without it, so the worker can go on posting.
            items.swap(queue_);
            lock.unlock();
            for (Queued& q : items) {
                // The worker is blocked on this answer; without it the Finished item would never
                // come and the wait would not end. The other events are dropped.
                if (q.What == Queued::Kind::Question) q.Answer->set_value(ReplaceAnswer::Cancel);
                if (q.What == Queued::Kind::Finished) finished = true;
            }
        }
        worker_.join();
    }
    // Only after the join, since the worker may have been writing into one of these folders.
    for (const std::string& folder : privateFolders_) platform::removeDirectoryTree(folder);
}

// Gives the view its first state. The constructor calls nothing on the view, so this has to be
// called once the view can take it.
void ViewerApp::start() {
    view_.titleChanged(title());
    view_.progressChanged(ViewerProgress{0, 100});
    view_.commandsChanged();
    view_.recentFilesChanged();
}

std::string ViewerApp::title() const {
    const platform::ProgramVersion v = platform::programVersion();
    std::string t = "Tarrock v" + std::to_string(v.Major) + "." + std::to_string(v.Minor) + "." +
                    std::to_string(v.Revision);
    if (shown_) t = Hw1RootText(sArchivePath) + " - " + t;
    return t;
}

// The result refers to this object's catalogues, tree and path rather than copying them, so it
// must not outlive them.
ShownArchive ViewerApp::shownArchive() const { return {kind_, catalogues_, tree_, sArchivePath}; }

bool ViewerApp::isFileNode(int node) const { return shown_ && IsFileNode(shownArchive(), node); }

std::optional<ViewerApp::EntrySizes> ViewerApp::entrySizes(int node) const {
    if (!isFileNode(node)) return std::nullopt;
    const std::string& key = tree_.node(node).Key;
    if (kind_ == ArchiveKind::Hw1) {
        auto it = hw1Records_.find(key);
        // hw1Records_ maps a name to its place in Entries; a key without a record has no sizes to
        // give.
        if (it == hw1Records_.end()) return std::nullopt;
        const Hw1Record& r = catalogues_.Hw1.Entries[static_cast<std::size_t>(it->second)];
        return EntrySizes{r.UncomprSize, r.ComprSize};
    }
    try {
        const SgaNodeKey k = ParseSgaNodeKey(key);
        // An index outside Files gives no sizes instead of a read past the end.
        if (k.FileIndex < 0 || static_cast<std::size_t>(k.FileIndex) >= catalogues_.Sga.Files.size()) return std::nullopt;
        const SgaFile& f = catalogues_.Sga.Files[static_cast<std::size_t>(k.FileIndex)];
        return EntrySizes{f.UncompressedSize, f.CompressedSize};
    } catch (const platform::ArchiveError&) {
        return std::nullopt;
    }
}

bool ViewerApp::enabled(Command command) const {
    switch (command) {
    case Command::Open:
    case Command::OpenHw1:
    case Command::OpenBig:
    case Command::OpenSga: return !running_;
    case Command::SaveSelected:
    // openArchive() changes saveCommandsOn_ only when an archive is shown, so after a failed load
    // Save can still be enabled; run() covers that case.
    case Command::SaveAll: return !running_ && saveCommandsOn_;
    case Command::ExtractTo: return !running_ && shown_;
    case Command::OpenEntry: return !running_ && isFileNode(current_);
    case Command::Cancel: return running_;
    case Command::DebugToFile:
    case Command::About:
    case Command::Exit: return true;
    }
    return false;
}

bool ViewerApp::checked(Command command) const { return command == Command::DebugToFile && bDebugToFile.load(); }

void ViewerApp::run(Command command) {
    // Callers need not ask enabled() first: a command that is disabled at the moment does nothing.
    if (!enabled(command)) return;
    switch (command) {
    case Command::Open:
    case Command::OpenHw1:
    case Command::OpenBig:
    case Command::OpenSga: return chooseAndOpen(command);
    case Command::SaveSelected:
    case Command::SaveAll: {
        // Without an SGA archive in view (none yet, or a file refused) the Part's
        // commands say so rather than use an earlier catalogue.
        ExtractPlan plan;
        if (!sgaShown()) {
            // Even this plan, with nothing to extract, runs on the worker and ends through
            // finish() like the others.
            plan.line(std::string(kNoArchiveLine));
            plan.Nothing = kNoArchiveLine;
        } else if (command == Command::SaveSelected) {
            plan = PlanSgaExtractSelected(catalogues_.Sga, tree_, current_);
        } else {
            plan = PlanSgaExtractAll(catalogues_.Sga, tree_, sArchivePath);
        }
        return startExtract(command, std::move(plan));
    }
    case Command::ExtractTo: {
        const std::optional<std::string> folder =
            view_.chooseFolder({"Extract to", setting(kSettingExtractFolder)});
        if (!folder || folder->empty()) return;
        // Remembered before the run, so the next dialog starts here even if the extraction fails
        // or is cancelled.
        setSetting(kSettingExtractFolder, *folder);
        // An empty selection extracts the whole archive.
        return startExtract(command, PlanExtractTo(shownArchive(), selected_, *folder));
    }
    case Command::OpenEntry: {
        std::string folder;
        try {
            folder = platform::createPrivateDirectory("tarrock-");
        } catch (const platform::IoError& e) {
            return view_.showMessage(platform::pathToAnsi(e.path()) + ": " + e.reason());
        }
        // Noted before anything is written, so the destructor removes the folder however the run
        // ends.
        privateFolders_.push_back(folder);
        ExtractPlan plan = PlanExtractTo(shownArchive(), {current_}, folder);
        // The path on disk of the plan's Entry step, which finish() opens after a complete run.
        // Without such a step it stays empty and nothing is opened.
        std::string file;
        for (const PlanStep& s : plan.Steps)
            if (s.What == PlanStep::Kind::Entry) file = ArchivePathToDisk(s.Entry.Root, s.Entry.Text).Path;
        return startExtract(command, std::move(plan), file);
    }
    // running_ stays set until the worker has noticed the flag and finish() has run.
    case Command::Cancel: cancel_ = true; return;
    case Command::DebugToFile:
        bDebugToFile = !bDebugToFile.load();
        view_.commandsChanged();
        return;
    case Command::About: return view_.showAbout();
    case Command::Exit:
        if (requestClose()) view_.closeWindow();
        return;
    }
}

// True when the window may close now. Otherwise the run is cancelled and finish() closes the
// window later, so on false the caller must keep it open.
bool ViewerApp::requestClose() {
    if (!running_) return true;
    closeAfterRun_ = true;
    cancel_ = true;
    return false;
}

void ViewerApp::chooseAndOpen(Command command) {
    OpenArchiveRequest request;
    for (const OpenButton& b : kOpenDialogs) {
        if (b.Which != command) continue;
        request.Title = b.Title;
        request.Filter = std::string(b.Filter) + kAllSupported;
    }
    request.Folder = setting(kSettingLastFolder);
    const std::optional<std::string> chosen = view_.chooseArchive(request);
    // A cancelled dialog leaves the archive in view and the remembered folder as they were.
    if (!chosen || chosen->empty()) return;
    // Stored before the load, so the folder is kept even if the file turns out not to be an
    // archive.
    setSetting(kSettingLastFolder, folderOf(*chosen));
    openArchive(*chosen);
}

void ViewerApp::openArchive(const std::string& path) {
    // A load would change the catalogues under a worker that is reading them.
    if (running_) return;
    const std::string pathText = platform::pathToAnsi(path);
    // Tells the view before the reader changes tree_; treeChanged() below ends this span.
    view_.treeChanging();
    DirectEvents events(*this, "\n" + pathText);
    lastLoad_ = LoadArchive(events, catalogues_, tree_, path);
    if (!lastLoad_.Shown) tree_.clear();  // nothing of an earlier archive stays in view

    shown_ = lastLoad_.Shown;
    sArchivePath = shown_ ? path : std::string();
    hw1Records_.clear();
    if (shown_ && lastLoad_.Kind == ArchiveKind::Hw1) {
        // A file node stands for the first record of its name.
        const std::vector<std::string>& names = catalogues_.Hw1.Names;
        // emplace() leaves an existing key alone: the names A, B, A give A the record 0 and B the
        // record 1.
        for (std::size_t i = 0; i < names.size(); ++i) hw1Records_.emplace(names[i], static_cast<int>(i));
    }
    if (shown_) {
        kind_ = lastLoad_.Kind;
        // The Save buttons are for SGA archives only (a Homeworld 1 archive is
        // extracted through Extract to... and Open).
        saveCommandsOn_ = kind_ == ArchiveKind::Sga;
        // Only archives that came into view enter the list; a refused file does not.
        recent_.add(path);
    }
    // The view shows the tree once the layer can tell its files and their sizes.
    view_.treeChanged();
    // Node 1 is selected after a load that shows something; 0 stands for no node, and selected_ is
    // then empty.
    current_ = shown_ ? 1 : 0;
    selected_.assign(current_ ? 1 : 0, current_);
    view_.selectNode(current_);
    if (lastLoad_.Result != LoadResult::Complete) view_.statusChanged(lastLoad_.summary(pathText));
    // A load that broke off also gets a notice, as the tree may look complete; a rejected file
    // gets the status text only.
    if (lastLoad_.Result == LoadResult::EndedEarly) view_.showNotice(lastLoad_.summary(pathText));
    view_.titleChanged(title());
    view_.commandsChanged();
    view_.recentFilesChanged();
}

void ViewerApp::openRecent(std::size_t index) {
    if (running_ || index >= recent_.paths().size()) return;
    // A copy, because add() and remove() change the list this path comes from and a reference into
    // it would no longer hold.
    const std::string path = recent_.paths()[index];
    if (!platform::fileExists(path)) {
        recent_.remove(path);
        view_.recentFilesChanged();
        view_.showMessage(platform::pathToAnsi(path) + ": the file no longer exists");
        return;
    }
    openArchive(path);
}

void ViewerApp::setSelection(int current, std::vector<int> selected) {
    current_ = current;
    selected_ = std::move(selected);
    // Whether OpenEntry is enabled depends on the current node.
    view_.commandsChanged();
}

bool ViewerApp::activate(int node) {
    if (!isFileNode(node)) return false;
    // A node that is already current keeps the selection around it, which may hold several nodes.
    if (current_ != node) setSelection(node, {node});
    run(Command::OpenEntry);
    // True says that node is a file node, even when a running command kept OpenEntry from
    // starting.
    return true;
}

std::string ViewerApp::setting(const char* key) const {
    if (!settings_) return {};
    return settings_->value(key).value_or(std::string());
}

void ViewerApp::setSetting(const char* key, const std::string& value) {
    if (settings_) settings_->setValue(key, value);
}

void ViewerApp::startExtract(Command command, ExtractPlan plan, std::string openAfter) {
    // Set before commandsChanged(), so the view finds the other commands disabled and Cancel
    // enabled.
    running_ = true;
    // A flag left from an earlier cancelled run would stop this one at once.
    cancel_ = false;
    runningCommand_ = command;
    openAfter_ = std::move(openAfter);
    view_.commandsChanged();
    SourceOpener open = EntrySourceOpener(shownArchive(), oZlib);
    // worker_ must not be joinable here, as assigning to a joinable std::thread ends the program.
    // finish() joins the previous one before it clears running_, and run() starts nothing until
    // then.
    worker_ = std::thread([this, command, plan = std::move(plan), open = std::move(open)] {
        QueuedEvents events(*this);
        RunOptions options;
        options.Cancel = &cancel_;
        // Only Extract to... asks before replacing; the other commands leave AskReplace unset.
        if (command == Command::ExtractTo)
            options.AskReplace = [this](const std::string& path) {
                Queued q(Queued::Kind::Question, path);
                q.Answer = std::make_shared<std::promise<ReplaceAnswer>>();
                std::future<ReplaceAnswer> answer = q.Answer->get_future();
                post(std::move(q));
                // Blocks the worker until deliverEvents() passes on the user's answer or the
                // destructor answers Cancel.
                return answer.get();
            };
        ExtractOutcome outcome = RunExtractPlan(plan, open, events, options);
        {
            // Stored before Finished is posted, so finish() finds the outcome in place.
            std::lock_guard lock(mutex_);
            finishedOutcome_ = std::move(outcome);
        }
        post(Queued(Queued::Kind::Finished));
    });
}

void ViewerApp::post(Queued item) {
    bool wasEmpty;
    {
        std::lock_guard lock(mutex_);
        // One wake is enough for a filled queue, since deliverEvents() goes on until it is empty:
        // three items posted before the view gets to them wake it once.
        wasEmpty = queue_.empty();
        queue_.push_back(std::move(item));
    }
    // For waitUntilIdle() and the destructor, which wait on the queue itself and not for wake().
    changed_.notify_all();
    if (wasEmpty) view_.wake();
}

void ViewerApp::deliverEvents() {
    if (delivering_) return;  // a modal box delivering again: the outer call goes on
    delivering_ = true;
    std::vector<std::string> lines;
    // Progress and status are states: only the latest of a run of them is shown.
    std::optional<ViewerProgress> progress;
    std::string status;
    bool statusSet = false;
    // Run before each box and at the end, so that what came before a question or message is
    // already on show when it appears.
    auto flush = [&] {
        if (!lines.empty()) view_.reportLines(lines);
        lines.clear();
        if (progress) view_.progressChanged(*progress);
        if (statusSet) view_.statusChanged(status);
        progress.reset();
        statusSet = false;
    };
    // Repeats until the queue is found empty. Items posted meanwhile may have woken only a nested
    // call, which returned at once, so this loop has to pick them up.
    for (;;) {
        std::deque<Queued> items;
        {
            std::lock_guard lock(mutex_);
            // The lock covers the swap alone; held during a box, it would block the worker's next
            // post().
            items.swap(queue_);
        }
        if (items.empty()) break;
        for (Queued& q : items) {
            switch (q.What) {
            case Queued::Kind::Line:
                lines.push_back(std::move(q.Text));
                break;
            // Reports of 10, 20 and 30 with no box between them reach the view as 30.
            case Queued::Kind::Progress: progress = q.Progress; break;
            case Queued::Kind::Status:
                status = std::move(q.Text);
                statusSet = true;
                break;
            case Queued::Kind::Message:
                flush();
                view_.showMessage(q.Text);
                break;
            case Queued::Kind::Question:
                flush();
                q.Answer->set_value(view_.askReplace(q.Text));
                break;
            case Queued::Kind::Finished:
                flush();
                finish();
                break;
            }
        }
    }
    flush();
    delivering_ = false;
}

// Blocks the view's thread, delivering events itself, until finish() has cleared running_. Not for
// use within a callback from deliverEvents(): the nested delivery returns at once, so the loop
// would not end.
void ViewerApp::waitUntilIdle() {
    while (running_) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return !queue_.empty(); });
        }
        deliverEvents();
    }
}

void ViewerApp::finish() {
    // Finished is the last item the worker posts, so this wait is short.
    worker_.join();
    {
        std::lock_guard lock(mutex_);
        lastExtract_ = std::move(finishedOutcome_);
    }
    lastExtract_.ErrorObject = nullptr;
    // Cleared before the view is told and before any box shows, so commandsChanged() finds the
    // Open and Save commands available again.
    running_ = false;
    const ExtractOutcome& o = lastExtract_;
    view_.statusChanged(o.summary());
    view_.commandsChanged();
    // At most one of three things follows: the error's text, a summary when entries were skipped
    // or failed without a cancel, or the opening of the extracted file after a complete run.
    if (!o.Error.empty())
        view_.showMessage(o.Error);
    else if (!o.Cancelled && (o.Skipped || o.Failed))
        view_.showMessage(o.summary());
    else if (runningCommand_ == Command::OpenEntry && o.complete() && !openAfter_.empty()) {
        try {
            platform::openWithDesktop(openAfter_);
        } catch (const platform::IoError& e) {
            view_.showMessage(platform::pathToAnsi(e.path()) + ": " + e.reason());
        }
    }
    // Carries out a close that requestClose() put off, last of all, after the outcome has been
    // shown.
    if (closeAfterRun_) view_.closeWindow();
}
