#pragma once
// Tarrock's main window without any toolkit: what its commands do, which of them are
// on, what the title, the status, the report, the tree and the progress show, what is
// remembered between runs, and the long commands that run off the window's thread.
// A window (Qt, the Windows API, a test) is a thin ViewerView over one ViewerApp: it
// turns clicks and keys into calls and the layer's calls into widgets.
//
// Texts handed to the view (report lines, status, title, messages) are code page 1252
// bytes; paths (archives, folders) are native byte strings. Every call of ViewerView
// comes on the view's thread, except wake().
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "catalogue.h"
#include "cls_zlib.h"
#include "extract_archive.h"
#include "extract_plan.h"
#include "keyed_tree.h"
#include "load_archive.h"
#include "recent_files.h"
#include "settings_store.h"
#include "viewer_events.h"

// The commands of the main window, wherever the view offers them (menu, toolbar,
// context menu, keys).
enum class Command {
    Open,          // File > Open: the menu's dialog title and filter
    OpenHw1,       // the three open buttons: the same command with their own dialog
    OpenBig,
    OpenSga,
    SaveSelected,  // "Save Selected File": the current node below .\data
    SaveAll,       // "Save All Files in Archive": every entry below .\data
    ExtractTo,     // the selected nodes (or the whole archive) into a folder the user picks
    OpenEntry,     // the current file, extracted privately and opened with the desktop's program
    Cancel,        // stops the running command before its next entry
    DebugToFile,   // "Debug to File": toggles the switch (see checked())
    About,
    Exit,
};

// The open dialog as a command asks for it. Filter: "description|patterns" pairs
// joined by "|", patterns separated by ";"; FilterIndex counts the pairs from 1;
// Flags as the common dialog takes them (4: no read-only check box).
struct OpenArchiveRequest {
    std::string Title;
    std::string Filter;
    int FilterIndex = 1;
    int Flags = 4;
    std::string Folder;  // where the dialog starts ("" for the platform's choice)
};

// The folder dialog of Extract to...
struct FolderRequest {
    std::string Title;
    std::string Folder;  // where it starts
};

class ViewerView {
public:
    virtual ~ViewerView() = default;

    // The report (log box): emptied when a load begins; lines appended in order (a
    // line may begin with a CR LF of its own).
    virtual void reportStarted() = 0;
    virtual void reportLines(const std::vector<std::string>& lines) = 0;
    // The tree (ViewerApp::tree()) is about to be rebuilt / has been rebuilt: a view
    // detaches from it while it changes and shows it whole afterwards.
    virtual void treeChanging() {}
    virtual void treeChanged() = 0;
    // Make node (1-based, 0 for none) the current node and show it.
    virtual void selectNode(int node) = 0;
    virtual void progressChanged(const ViewerProgress& progress) = 0;
    virtual void statusChanged(std::string_view text) = 0;
    virtual void titleChanged(std::string_view text) = 0;
    // enabled() or checked() of some command may have changed.
    virtual void commandsChanged() = 0;
    virtual void recentFilesChanged() {}

    // A modal message box with an OK button, the program's title, no icon.
    virtual void showMessage(std::string_view text) = 0;
    // A notice that does not stop the user (e.g. a bar above the tree).
    virtual void showNotice(std::string_view text) = 0;
    // The open dialog; nothing for Cancel.
    virtual std::optional<std::string> chooseArchive(const OpenArchiveRequest& request) = 0;
    // The folder dialog; nothing for Cancel.
    virtual std::optional<std::string> chooseFolder(const FolderRequest& request) = 0;
    // An output file exists already: replace it, replace all, skip it, or cancel.
    virtual ReplaceAnswer askReplace(const std::string& path) = 0;
    virtual void showAbout() = 0;
    // Closes the window for good (Exit, or a close asked for while a command ran).
    virtual void closeWindow() = 0;

    // From any thread: the layer holds events for the view; have deliverEvents()
    // called on the view's thread soon. A view that calls waitUntilIdle() itself may
    // do nothing here.
    virtual void wake() = 0;
};

// Keys of what the layer remembers through the SettingsStore.
inline constexpr const char* kSettingGeometry = "WindowGeometry";  // the view's own text
inline constexpr const char* kSettingDivider = "Divider";          // the view's own text
inline constexpr const char* kSettingLastFolder = "LastFolder";    // the open dialog's folder
inline constexpr const char* kSettingExtractFolder = "ExtractFolder";

class ViewerApp {
public:
    // settings may be null (nothing is remembered).
    ViewerApp(ViewerView& view, SettingsStore* settings);
    // Stops a running command (as Cancel does) and waits for it; removes the private
    // folders of Open.
    ~ViewerApp();
    ViewerApp(const ViewerApp&) = delete;
    ViewerApp& operator=(const ViewerApp&) = delete;

    // Shows the start-up state: title, progress 0, commands, recent files.
    void start();

    // Runs a command as the user asked for it; nothing when it is off.
    void run(Command command);
    // The window is being closed: true when it may close now; false while a command
    // runs, which is then cancelled and the window closed (closeWindow) when it ends.
    bool requestClose();
    bool enabled(Command command) const;
    // The check mark of a command that has one (DebugToFile).
    bool checked(Command command) const;

    // Opens the archive at path (command line, drop, a recent file): the kind is told
    // by its contents. Nothing while a command runs.
    void openArchive(const std::string& path);
    const std::vector<std::string>& recentFiles() const { return recent_.paths(); }
    // Opens recentFiles()[index].
    void openRecent(std::size_t index);

    // The view's selection: the current node (1-based, 0 for none) and every selected
    // node, current included.
    void setSelection(int current, std::vector<int> selected);
    int currentNode() const { return current_; }
    // Enter or a double click on node: Open for a file node; false (the view expands
    // or collapses it) for a directory node.
    bool activate(int node);

    // What the window shows.
    const platform::KeyedTree& tree() const { return tree_; }
    // True for a node that stands for an entry of the archive shown (a file, not a
    // folder).
    bool isFileNode(int node) const;
    // The real and the stored size of a file node's entry.
    struct EntrySizes {
        std::int64_t Size = 0, Stored = 0;
    };
    std::optional<EntrySizes> entrySizes(int node) const;
    std::string title() const;
    const std::string& archivePath() const { return sArchivePath; }  // "" when none is shown
    ArchiveKind archiveKind() const { return kind_; }
    const LoadOutcome& lastLoad() const { return lastLoad_; }
    const ExtractOutcome& lastExtract() const { return lastExtract_; }
    bool running() const { return running_; }
    const modBIG& catalogues() const { return catalogues_; }

    // Remembered between runs (opaque texts the view writes and reads back).
    std::string setting(const char* key) const;
    void setSetting(const char* key, const std::string& value);

    // On the view's thread: hands the events that a running command left to the view,
    // in order (after wake(), or any time).
    void deliverEvents();
    // On the view's thread: waits until no command runs, handing its events and
    // questions to the view meanwhile.
    void waitUntilIdle();

private:
    // What a running command leaves for the view, in order.
    struct Queued {
        enum class Kind { Line, Progress, Status, Message, Question, Finished };
        explicit Queued(Kind what, std::string text = {}) : What(what), Text(std::move(text)) {}
        Kind What;
        std::string Text;
        ViewerProgress Progress;
        std::shared_ptr<std::promise<ReplaceAnswer>> Answer;  // Question
    };
    class QueuedEvents;
    class DirectEvents;

    void chooseAndOpen(Command command);
    void startExtract(Command command, ExtractPlan plan, std::string openAfter = {});
    void finish();
    void post(Queued item);
    ShownArchive shownArchive() const;
    bool sgaShown() const { return shown_ && kind_ == ArchiveKind::Sga; }

    ViewerView& view_;
    SettingsStore* settings_;
    RecentFiles recent_;
    modBIG catalogues_;
    platform::KeyedTree tree_;
    std::string sArchivePath;  // the archive the tree shows
    ArchiveKind kind_ = ArchiveKind::Sga;
    bool shown_ = false;             // the tree shows an archive
    bool saveCommandsOn_ = true;     // the Part's toolbar buttons 5 and 6
    int current_ = 0;
    std::vector<int> selected_;
    LoadOutcome lastLoad_;
    ExtractOutcome lastExtract_;
    clsZlib oZlib;
    std::vector<std::string> privateFolders_;
    std::unordered_map<std::string, int> hw1Records_;  // an HW1 name: its first record

    // The running command.
    bool running_ = false;
    bool delivering_ = false;
    bool closeAfterRun_ = false;
    Command runningCommand_ = Command::SaveAll;
    std::string openAfter_;            // OpenEntry: the file to open when it was written
    ExtractOutcome finishedOutcome_;   // handed over with the Finished item
    std::atomic<bool> cancel_{false};
    std::atomic<bool> bDebugToFile{false};
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Queued> queue_;
};
