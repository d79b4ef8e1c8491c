#pragma once
// Mirelund's window logic without any toolkit: everything frmMain does (the root, the
// script kinds, Scan, Decompile, the labels, the progress bar, which command is enabled
// when, the start-up warning, the confirmation, the final report and the failures),
// over scanForScripts and runBatch. A window is a thin view of it: it turns clicks into
// the calls below and shows the state when told that it changed. The Qt window and the
// Windows API window both drive this one class; the tests drive it through a recording
// view.
//
// Threads. Every call below is made on the window's thread, and the view is called
// only on that thread, except WindowView::eventsWaiting. A batch runs on the logic's
// one batch thread (the same thread for every batch, so that the decompiler object is
// created and used on one thread); it reports through a queue that the window drains
// with deliverEvents(), in the order the batch gave.
//
// Texts. Every text here is native bytes, as the file system gives paths (UTF-8 on most
// Linux systems, the ANSI code page on Windows): root, list entries, labels, messages.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch.h"
#include "script_kinds.h"

namespace mirelund {

enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

// A modal message box with no icon. Details, when there are any, are shown below the
// text one per line in a read-only box that scrolls (the failed scripts of a batch).
struct Message {
    std::string Text;
    std::string Title;
    MessageButtons Buttons = MessageButtons::Ok;
    MessageAnswer Default = MessageAnswer::Ok;
    std::vector<std::string> Details = {};
};

// The user's commands, for the view to enable its controls.
enum class Command {
    EditRoot,         // typing into txtDir
    Browse,           // cmdBrowse: choose the root in a folder dialog
    Scan,             // cmdScan
    Decompile,        // cmdDecompile
    SelectAll,        // cmdSelectAll
    DeselectAll,      // cmdDeselectAll
    TickKind,         // the chk boxes
    ChooseDirectory,  // a click in lstDir
    Exit,             // cmdExit and the window's close box
};

// What changed since the view last drew, as bits of the argument of stateChanged.
enum StateChange : unsigned {
    kRootChanged = 1u << 0,      // RootText
    kKindsChanged = 1u << 1,     // Checked
    kListsChanged = 1u << 2,     // Directories, Scripts and their two count labels
    kProgressChanged = 1u << 3,  // the three progress labels and the bar
    kCommandsChanged = 1u << 4,  // isEnabled of some command
};

// What the window shows. The view reads it through WindowLogic::state().
struct WindowState {
    std::string RootText;                             // txtDir
    std::array<bool, kScriptKinds.size()> Checked{};  // chk, by kind index

    // The last scan. Entries are full paths: lstLua's are what the decompiler gets.
    std::string ScannedRoot;               // the root as typed for that scan
    std::vector<std::string> Directories;  // lstDir
    std::vector<std::string> Scripts;      // lstLua
    std::string DirCountText = "0 directories.";   // lblDirCount
    std::string LuaCountText = "0 script files.";  // lblLuaCount

    // The progress area. The bar runs from 0 to BarMaximum; BarValue is where it stands.
    std::string PercentText = "0%";    // Percent
    std::string FileNumberText = "0/0";  // FNum
    std::string FileNameText = "n/a";  // FileName: the full path, for the view to elide
    int BarMaximum = 100;
    int BarValue = 0;

    bool Busy = false;         // a batch runs: every command is disabled
    std::int32_t BatchTotal = 0;  // scripts of the batch that runs or ran last
};

// The window as the logic sees it.
class WindowView {
public:
    virtual ~WindowView() = default;
    // Some of the state changed (StateChange bits): redraw that from state().
    virtual void stateChanged(unsigned changes) = 0;
    // Shows message modally and returns the answer (Ok for an OK box; closing a Yes/No
    // box without choosing answers No).
    virtual MessageAnswer showMessage(const Message& message) = 0;
    // Shows a folder dialog titled title, opened at start ("" for the dialog's own
    // choice), and returns the folder chosen, or nothing when the user cancelled.
    virtual std::optional<std::string> chooseFolder(const std::string& title, const std::string& start) = 0;
    // Called on the batch thread when events wait in the queue that was empty: the
    // window arranges for its own thread to call WindowLogic::deliverEvents() soon (a
    // queued call, a posted message). Must return at once.
    virtual void eventsWaiting() = 0;
};

class WindowLogic {
public:
    // create makes the decompiler object when the first batch reaches its first script;
    // empty: the outside decompiler library (createCorvaneDecompiler).
    explicit WindowLogic(WindowView& view, DecompilerFactory create = {});
    // A running batch ends after the script it is at (the program is ending); its
    // remaining events are not delivered.
    ~WindowLogic();
    WindowLogic(const WindowLogic&) = delete;
    WindowLogic& operator=(const WindowLogic&) = delete;

    const WindowState& state() const { return state_; }
    bool isEnabled(Command command) const;

    // "Mirelund v.2.0": the program's title and its major and minor version.
    static std::string caption();
    // The root at start: "C:\HW2_Extracted" on Windows, ~/HW2_Extracted elsewhere.
    static std::string defaultRoot();

    // Form_Load: shows the start-up warning and returns when it was dismissed. Call it
    // before the window is first shown.
    void start();

    // The user typed into txtDir or ticked a box: the state follows, no notice is sent.
    void setRootText(std::string text);
    void setKindChecked(std::size_t index, bool checked);

    // Select All, Deselect All: every box checked or cleared (kKindsChanged).
    void selectAll();
    void deselectAll();
    // lstDir_Click: the root becomes the full path of directory entry row (kRootChanged).
    void chooseDirectory(std::size_t row);
    // Browse: asks the view for a folder, opened at the root (or the nearest folder
    // above it that exists); a folder chosen becomes the root (kRootChanged).
    void browse();

    // Scan for Files: clears the last run (lists, counts, the progress labels and the
    // bar), scans the root for the checked kinds and shows the result. A root that is
    // missing, names a file or cannot be read is reported in a message box after the
    // cleared state is shown.
    void scan();

    // Decompile Files: asks for confirmation; on Yes starts the batch on the batch
    // thread and returns at once (Busy until its end). Each script's labels, the bar
    // after each script and the final report arrive through deliverEvents().
    void decompile();

    // Exit or the close box: true when the window may close (no batch is running).
    bool exit() const;

    // On the window's thread: applies every waiting batch event in order, sending a
    // notice after each; the last one shows the final report.
    void deliverEvents();

    // An entry of Directories or Scripts as the lists show it: the part below the
    // scanned root ("data/ship/x.ship" of "/mod/data/ship/x.ship").
    std::string_view belowRoot(const std::string& entry) const;

    // True once a batch created the decompiler object (it is kept for later batches).
    bool hasDecompiler() const { return hasDecompiler_.load(); }

private:
    struct Event;
    class BatchThread;  // the batch thread and its queue of events

    void notify(unsigned changes) { view_.stateChanged(changes); }
    void apply(Event& event);
    void runBatchJob(const std::vector<std::string>& scripts);  // on the batch thread

    WindowView& view_;
    DecompilerFactory create_;
    WindowState state_;

    std::unique_ptr<ScriptDecompiler> decompiler_;  // used on the batch thread only
    std::atomic<bool> hasDecompiler_{false};
    std::unique_ptr<BatchThread> batchThread_;  // started by the first batch
};

// entry without root and the separator after it ("data/x.ship" of "/mod/data/x.ship"
// below "/mod"); entry itself when it is not below root.
std::string_view pathBelow(const std::string& root, const std::string& entry);

// The final report of a batch of scripts below root: "Finished decompiling 40 script
// files." titled "Success!" when every script worked; otherwise a title that says that
// some (or all) failed, the count of failures and the root, and in Details each failed
// script (its path below root) with its reason.
Message batchReport(const BatchOutcome& outcome, const std::string& root);

}  // namespace mirelund
