#pragma once
// An extraction as a plan of steps in the order the user sees them (directories to
// create, entries to copy, and the lines, statuses, progress and checkpoints between
// them) and the one sequencer that runs a plan, reporting its events in plan order.
// The work of one entry (read, inflate, write) yields its lines and its outcome as
// data, so that the entries can be copied ahead of the sequencer (by a pool) while the
// events still come out exactly as one thread gives them. Nothing here knows an
// archive's tables: an EntrySource copies the entries of one archive kind.
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "keyed_tree.h"
#include "output_path.h"
#include "viewer_events.h"

// How a created directory is named in its "Creating directory: " line.
enum class ShowAs {
    DiskPath,     // the whole disk path, output root included
    ArchivePath,  // the path below the output root, as the archive writes it
};

// One line that an entry's work reports: to the report, or to the run's debug file.
struct ReportLine {
    enum class To { Log, Debug };
    To Channel = To::Log;
    std::string Text;
    bool operator==(const ReportLine&) const = default;
};

enum class EntryStatus {
    Written,  // the file holds the entry
    Skipped,  // refused: its path, position or sizes cannot be honoured; nothing written
    Failed,   // its data is damaged (inflating failed); nothing written
    Kept,     // an existing file was kept, as the user asked
};

// What copying one entry came to.
struct EntryResult {
    EntryStatus Status = EntryStatus::Written;
    int ZlibResult = 0;  // zlib's result when inflating failed
    std::vector<ReportLine> Lines;
};

// One entry to copy.
struct EntryStep {
    int Index = -1;          // the entry, as its source numbers them
    std::string Text;        // its path inside the archive: names it in lines and on disk
    std::string Root;        // the output root, a disk path ending in the separator
    std::int64_t Bytes = 0;  // its real size, for progress
    std::int64_t Memory = 0;  // what copying it holds in memory (its stored and inflated bytes)
};

struct PlanStep {
    enum class Kind {
        Line,           // Text to the report
        DebugLine,      // Text to the debug file
        Status,         // Text as the status
        DataDirectory,  // the disk path Path created unless it exists, with its line; the
                        // output root below which nothing is written through a link
                        // (nor Path itself, unless FollowLink: a folder the user chose)
        Directory,      // every missing level of the archive path Text created below the
                        // output root Path (ending in the separator), one line each as Show
                        // says; with Announce, a created level also gives Text as the
                        // status and a checkpoint
        Entry,          // Entry copied
        Progress,       // the run has come to step Step
        Checkpoint,     // the run may stop here; a view on its thread may run its events
    };
    Kind What = Kind::Line;
    std::string Text;
    std::string Path;
    ShowAs Show = ShowAs::DiskPath;
    bool Announce = false;
    bool FollowLink = false;
    int Step = 0;
    EntryStep Entry;
};

struct ExtractPlan {
    std::vector<PlanStep> Steps;
    // True when the run needs the archive: it is opened before anything else happens.
    bool OpensArchive = false;
    // Started when the run begins with "Debug to File" on ("" for none), replacing an
    // earlier file; closed when the run ends, however it ends.
    std::string DebugFile;
    // Progress: the last step, and the entries and their real sizes the plan copies.
    int LastStep = 1;
    std::int64_t EntriesTotal = 0, BytesTotal = 0;
    // Entries the catalogue names but cannot give (counted as skipped).
    std::int64_t MissingEntries = 0;
    // Why the plan copies nothing although the user asked for something
    // ("Cannot extract directory"); "" when that is not a failure.
    std::string Nothing;

    // Appenders, in plan order.
    void line(std::string text);
    void debugLine(std::string text);
    void status(std::string text);
    void dataDirectory(std::string diskPath, bool followLink = false);
    void directory(std::string root, std::string archivePath, ShowAs show, bool announce = false);
    // Also counts the entry in EntriesTotal and BytesTotal.
    void entry(EntryStep step);
    void progress(int step);
    void checkpoint();
    // Appends the steps of later, which runs after these (its totals, missing entries
    // and reason for copying nothing added to these; its debug file ignored).
    void append(ExtractPlan later);
};

// Copies the entries of one archive, from several threads at once.
class EntrySource {
public:
    virtual ~EntrySource() = default;
    // Copies one entry to out, the place of ArchivePathToDisk(step.Root, step.Text)
    // reached through the run's output roots (never through a link; an entry whose
    // place was refused is skipped saying why): replaced only when the entry is
    // complete and sound. Throws IoError when the archive cannot be read or the output
    // cannot be written. Called from any thread, for different entries at once.
    virtual EntryResult copy(const EntryStep& step, const OutputTree::Place& out) = 0;
    // What copying step holds in memory, for the run's budget.
    virtual std::int64_t memory(const EntryStep& step) const { return step.Memory; }
};

// What the user answers when an output file exists already.
enum class ReplaceAnswer { Replace, ReplaceAll, Skip, Cancel };

struct RunOptions {
    // Asked, before anything is written, for each entry whose output file exists (in
    // plan order, until ReplaceAll); Cancel ends the run before it begins. Empty:
    // existing files are replaced without asking.
    std::function<ReplaceAnswer(const std::string& diskPath)> AskReplace;
    // Set from any thread: the run stops before its next entry.
    const std::atomic<bool>* Cancel = nullptr;
    // False: the "Creating directory: " lines are left out of the report.
    bool DirectoryLines = true;
    // Threads that copy entries (0: platform::defaultThreadCount()). The events, their
    // order and the outcome do not depend on it.
    int Threads = 0;
};

// What a run came to.
struct ExtractOutcome {
    std::int64_t Entries = 0;  // the entries the plan copies, and the missing ones
    std::int64_t Written = 0, Skipped = 0, Failed = 0, Kept = 0;
    std::string Nothing;  // the plan's: why nothing was asked for that could be copied
    bool Cancelled = false;
    std::string Error;               // what stopped the run ("" when nothing did)
    std::exception_ptr ErrorObject;  // the same, to rethrow

    // True when every entry asked for was written (or kept at the user's word) and the
    // run ran to its end.
    bool complete() const;
    // For the status bar: "26 files extracted", "1 of 26 entries extracted, 25
    // skipped: see the log", "Extraction cancelled: 3 of 26 entries extracted", ...;
    // a reason for copying nothing follows after "; " when entries were copied.
    std::string summary() const;
};

// Opens the archive a plan copies from; throws IoError when it cannot.
using SourceOpener = std::function<std::unique_ptr<EntrySource>()>;

// Runs plan: opens the archive when the plan needs it, asks about existing files,
// starts the debug file, then runs the steps in order, reporting to events. Never
// throws for what the run meets (input and output errors, Cancel): the outcome says
// how it ended, and the archive and the debug file are closed on every path.
//
// Entries are copied by a pool of options.Threads threads, ahead of the steps the
// events come from, within a memory budget (an entry larger than it is copied alone):
// every event still comes in plan order, on the calling thread, exactly as one thread
// gives it. The directories an entry goes to are created (in plan order, their lines
// kept for their turn) before the entry is copied. A run that stops (an error, Cancel)
// stops starting entries and waits for those being copied; the entries written ahead
// of the stop count as written.
ExtractOutcome RunExtractPlan(const ExtractPlan& plan, const SourceOpener& open, ViewerEvents& events,
                              const RunOptions& options = {});

// Visits, in tree order and without recursion, every node of chosen and every node
// below one of them, each once.
void ForChosenNodes(const platform::KeyedTree& tree, const std::vector<int>& chosen,
                    const std::function<void(int node)>& visit);

// What a tree node stands for when nodes are extracted into a folder.
struct NodeTarget {
    enum class Kind { Nothing, Directory, Entry };
    Kind What = Kind::Nothing;
    std::string Directory;  // Directory: its archive path
    EntryStep Entry;        // Entry: the entry (its Text the path below the folder; Root is the plan's)
};

// The plan of extracting tree nodes into folder (a disk path), keeping the archive's
// paths below it: target(node) tells what each chosen node, and each node below one,
// stands for; no node (or none of the tree) chooses the whole tree. Directories first,
// then the entries in tree order, each once, with progress after each.
ExtractPlan PlanExtractNodesTo(const platform::KeyedTree& tree, const std::vector<int>& nodes,
                               const std::string& folder, const std::function<NodeTarget(int node)>& target);
