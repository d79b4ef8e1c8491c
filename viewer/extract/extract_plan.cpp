#include "extract_plan.h"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <utility>

#include "diagnostic_log.h"
#include "errors.h"
#include "fs.h"
#include "output_path.h"
#include "text.h"
#include "thread_pool.h"

namespace {

std::string num(long long v) { return std::to_string(v); }

bool isSeparator(char c) { return c == '\\' || c == '/'; }

std::string plural(long long n, const char* one, const char* many) { return num(n) + " " + (n == 1 ? one : many); }

// Creates every missing level of the directory rel below the output root root,
// outermost first, with one "Creating directory: " line each (unless lines is false)
// appended to out as it goes. A path that may not be written below root, or only
// through a link, is not created: one line names it. Returns true when a level was
// created. Throws IoError when a level cannot be created (out then holds the lines of
// the levels created before it).
bool createDirectoryLevels(std::vector<std::string>& out, OutputRoots& roots, const std::string& root,
                           std::string_view rel, ShowAs show, bool lines) {
    while (!rel.empty() && isSeparator(rel.back())) rel.remove_suffix(1);
    bool created = false;
    std::string refusal;
    roots.directory(root, rel, true, refusal, [&](std::string_view level, const std::string& disk) {
        if (lines)
            out.push_back("Creating directory: " +
                          (show == ShowAs::DiskPath ? platform::pathToAnsi(disk) : std::string(level)));
        created = true;
    });
    if (!refusal.empty()) out.push_back("Skipped directory " + std::string(rel) + ": " + refusal);
    return created;
}

// What a step that creates directories did: its lines, whether it created a level,
// and what stopped it.
struct DirectoriesDone {
    std::vector<std::string> Lines;
    bool Created = false;
    std::exception_ptr Error;
};

DirectoriesDone createDirectories(const PlanStep& s, OutputRoots& roots, const RunOptions& options) {
    DirectoriesDone d;
    try {
        if (s.What == PlanStep::Kind::DataDirectory) {
            std::string refusal;
            d.Created = roots.prepare(s.Path, s.FollowLink, refusal);
            if (d.Created && options.DirectoryLines)
                d.Lines.push_back("Creating directory: " + platform::pathToAnsi(s.Path));
            if (!refusal.empty())
                d.Lines.push_back("Not extracting below " + platform::pathToAnsi(s.Path) + ": it is a link");
        } else {
            d.Created = createDirectoryLevels(d.Lines, roots, s.Path, s.Text, s.Show, options.DirectoryLines);
        }
    } catch (...) {
        d.Error = std::current_exception();
    }
    return d;
}

bool createsDirectories(const PlanStep& s) {
    return s.What == PlanStep::Kind::DataDirectory || s.What == PlanStep::Kind::Directory;
}

// Bytes of entries being copied ahead of the events at once (their stored and their
// inflated bytes); each thread keeps a few MiB of buffers besides.
constexpr std::int64_t kCopyInFlightBytes = std::int64_t{128} << 20;

void count(ExtractOutcome& outcome, EntryStatus status) {
    switch (status) {
    case EntryStatus::Written: ++outcome.Written; break;
    case EntryStatus::Skipped: ++outcome.Skipped; break;
    case EntryStatus::Failed: ++outcome.Failed; break;
    case EntryStatus::Kept: ++outcome.Kept; break;
    }
}

// The entry steps (by position in the plan) whose existing output the user keeps.
// Returns false when the user cancelled.
bool askBeforeReplacing(const ExtractPlan& plan, const RunOptions& options, std::unordered_set<std::size_t>& kept) {
    if (!options.AskReplace) return true;
    bool replaceAll = false;
    for (std::size_t i = 0; i < plan.Steps.size() && !replaceAll; ++i) {
        const PlanStep& s = plan.Steps[i];
        if (s.What != PlanStep::Kind::Entry) continue;
        const OutputPath out = ArchivePathToDisk(s.Entry.Root, s.Entry.Text);
        if (!out.ok() || !platform::fileExists(out.Path)) continue;
        switch (options.AskReplace(out.Path)) {
        case ReplaceAnswer::Replace: break;
        case ReplaceAnswer::ReplaceAll: replaceAll = true; break;
        case ReplaceAnswer::Skip: kept.insert(i); break;
        case ReplaceAnswer::Cancel: return false;
        }
    }
    return true;
}

// The directory part of an entry's path below its root ("" for the root itself).
std::string_view directoryOf(const EntryStep& e) {
    const std::size_t cut = e.Text.find_last_of("\\/");
    return cut == std::string::npos ? std::string_view() : std::string_view(e.Text).substr(0, cut);
}

// Entries copied by one thread in one go at most, and the real bytes of a batch.
constexpr std::size_t kBatchEntries = 64;
constexpr std::int64_t kBatchBytes = std::int64_t{4} << 20;

// Splits the entries (plan step indexes, in plan order) into batches of consecutive
// entries: the first entry of each, then entries.size(). On several threads a batch
// holds the entries of one directory (a few MiB and kBatchEntries at most), so that
// the threads write into different directories instead of waiting for each other on
// one; on one thread every entry is a batch of its own.
std::vector<std::size_t> entryBatches(const ExtractPlan& plan, const std::vector<std::size_t>& entries, int threads) {
    std::vector<std::size_t> starts;
    std::int64_t bytes = 0;
    for (std::size_t e = 0; e < entries.size(); ++e) {
        const EntryStep& step = plan.Steps[entries[e]].Entry;
        bool fresh = threads <= 1 || starts.empty() || e - starts.back() >= kBatchEntries ||
                     bytes + step.Bytes > kBatchBytes;
        if (!fresh) {
            const EntryStep& first = plan.Steps[entries[starts.back()]].Entry;
            fresh = first.Root != step.Root || directoryOf(first) != directoryOf(step);
        }
        if (fresh) {
            starts.push_back(e);
            bytes = 0;
        }
        bytes += step.Bytes;
    }
    starts.push_back(entries.size());
    return starts;
}

}  // namespace

namespace {

PlanStep& add(std::vector<PlanStep>& steps, PlanStep::Kind kind, std::string text = {}) {
    PlanStep& s = steps.emplace_back();
    s.What = kind;
    s.Text = std::move(text);
    return s;
}

}  // namespace

void ExtractPlan::line(std::string text) { add(Steps, PlanStep::Kind::Line, std::move(text)); }
void ExtractPlan::debugLine(std::string text) { add(Steps, PlanStep::Kind::DebugLine, std::move(text)); }
void ExtractPlan::status(std::string text) { add(Steps, PlanStep::Kind::Status, std::move(text)); }
void ExtractPlan::dataDirectory(std::string diskPath, bool followLink) {
    PlanStep& s = add(Steps, PlanStep::Kind::DataDirectory);
    s.Path = std::move(diskPath);
    s.FollowLink = followLink;
}

void ExtractPlan::directory(std::string root, std::string archivePath, ShowAs show, bool announce) {
    PlanStep& s = add(Steps, PlanStep::Kind::Directory, std::move(archivePath));
    s.Path = std::move(root);
    s.Show = show;
    s.Announce = announce;
}

void ExtractPlan::entry(EntryStep step) {
    // The planners create the folders their names give up to the last "\"; a name
    // may hold a "/" after it, which is written as a separator too: that folder
    // comes first (unless the entry is refused anyway).
    const std::size_t slash = step.Text.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
        const std::size_t backslash = step.Text.find_last_of('\\');
        if ((backslash == std::string::npos || backslash < slash) && ArchivePathToDisk(step.Root, step.Text).ok())
            directory(step.Root, step.Text.substr(0, slash), ShowAs::ArchivePath);
    }
    OpensArchive = true;
    ++EntriesTotal;
    BytesTotal += step.Bytes;
    add(Steps, PlanStep::Kind::Entry).Entry = std::move(step);
}

void ExtractPlan::progress(int step) { add(Steps, PlanStep::Kind::Progress).Step = step; }
void ExtractPlan::checkpoint() { add(Steps, PlanStep::Kind::Checkpoint); }

void ExtractPlan::append(ExtractPlan later) {
    OpensArchive = OpensArchive || later.OpensArchive;
    EntriesTotal += later.EntriesTotal;
    BytesTotal += later.BytesTotal;
    MissingEntries += later.MissingEntries;
    if (!later.Nothing.empty()) Nothing = Nothing.empty() ? later.Nothing : Nothing + "; " + later.Nothing;
    Steps.insert(Steps.end(), std::make_move_iterator(later.Steps.begin()), std::make_move_iterator(later.Steps.end()));
}

bool ExtractOutcome::complete() const {
    return Nothing.empty() && !Cancelled && Error.empty() && Written + Kept == Entries;
}

std::string ExtractOutcome::summary() const {
    const std::string done = num(Written) + " of " + num(Entries) + " entries extracted";
    if (!Error.empty()) return "Extraction stopped: " + Error + " (" + done + ")";
    if (Cancelled) return "Extraction cancelled: " + done;
    if (!Nothing.empty() && Entries == 0) return "No file extracted: " + Nothing;
    std::string s;
    if (Written + Kept == Entries) {
        s = plural(Written, "file", "files") + " extracted";
        if (Kept) s += ", " + plural(Kept, "existing file", "existing files") + " kept";
    } else {
        s = done;
        if (Skipped) s += ", " + num(Skipped) + " skipped";
        if (Failed) s += ", " + num(Failed) + " failed";
        if (Kept) s += ", " + num(Kept) + " kept";
        s += ": see the log";
    }
    return Nothing.empty() ? s : s + "; " + Nothing;
}

ExtractOutcome RunExtractPlan(const ExtractPlan& plan, const SourceOpener& open, ViewerEvents& events,
                              const RunOptions& options) {
    ExtractOutcome outcome;
    outcome.Entries = plan.EntriesTotal + plan.MissingEntries;
    outcome.Skipped = plan.MissingEntries;
    outcome.Nothing = plan.Nothing;
    ViewerProgress progress;
    progress.LastStep = plan.LastStep;
    progress.EntriesTotal = plan.EntriesTotal;
    progress.BytesTotal = plan.BytesTotal;
    auto cancelled = [&] { return options.Cancel && options.Cancel->load(); };
    std::atomic<std::int64_t> written{0};  // entries written, also ahead of a stop
    try {
        std::unique_ptr<EntrySource> source;
        if (plan.OpensArchive) source = open();
        std::unordered_set<std::size_t> kept;
        if (!askBeforeReplacing(plan, options, kept)) {
            outcome.Cancelled = true;
            return outcome;
        }
        DiagnosticLog log(events);
        if (!plan.DebugFile.empty() && events.debugToFile()) log.startDebugFile(plan.DebugFile, "");
        OutputRoots roots;

        // The steps that create directories run ahead of the events, in plan order, up
        // to the entry about to be copied; their lines wait for their turn.
        std::vector<std::optional<DirectoriesDone>> ahead(plan.Steps.size());
        std::size_t aheadTo = 0;  // the steps before it have run ahead where they create directories
        bool blocked = false;     // one of them failed: no entry after it is copied
        auto runAheadTo = [&](std::size_t end) {
            for (; aheadTo < end && !blocked; ++aheadTo)
                if (createsDirectories(plan.Steps[aheadTo])) {
                    ahead[aheadTo] = createDirectories(plan.Steps[aheadTo], roots, options);
                    blocked = ahead[aheadTo]->Error != nullptr;
                }
        };

        // Runs step i for the events, in plan order (entries aside).
        auto runStep = [&](std::size_t i) {
            const PlanStep& s = plan.Steps[i];
            switch (s.What) {
            case PlanStep::Kind::Line: log.sText(s.Text); break;
            case PlanStep::Kind::DebugLine: log.dText(s.Text); break;
            case PlanStep::Kind::Status: events.status(s.Text); break;
            case PlanStep::Kind::DataDirectory:
            case PlanStep::Kind::Directory: {
                if (!ahead[i]) {  // not run ahead: run now, and never again
                    ahead[i] = createDirectories(s, roots, options);
                    aheadTo = std::max(aheadTo, i + 1);
                }
                const DirectoriesDone d = std::move(*ahead[i]);
                for (const std::string& line : d.Lines) log.sText(line);
                if (d.Error) std::rethrow_exception(d.Error);
                if (s.What == PlanStep::Kind::Directory && d.Created && s.Announce) {
                    events.status(s.Text);
                    events.checkpoint();
                }
                break;
            }
            case PlanStep::Kind::Progress:
                progress.Step = s.Step;
                events.progress(progress);
                break;
            case PlanStep::Kind::Checkpoint:
                events.checkpoint();
                if (cancelled()) throw platform::CancelError();
                break;
            case PlanStep::Kind::Entry: break;
            }
        };

        std::vector<std::size_t> entries;  // the entry steps, in plan order
        for (std::size_t i = 0; i < plan.Steps.size(); ++i)
            if (plan.Steps[i].What == PlanStep::Kind::Entry) entries.push_back(i);
        const int threads = platform::threadCountOr(options.Threads);
        const std::vector<std::size_t> batches = entryBatches(plan, entries, threads);

        struct Copied {
            EntryResult Result;
            std::exception_ptr Error;
            bool NotCopied = false;  // the run stopped first
        };
        std::vector<char> mayCopy(entries.size(), 0);
        // Where each entry goes, found in plan order as it starts: the directories the
        // run walks one after another are the ones its output roots keep open, so a
        // deep tree costs each entry a level or two, whatever the threads.
        struct Where {
            OutputTree::Place Place;
            std::exception_ptr Error;  // thrown at the entry's turn
        };
        std::vector<Where> places(entries.size());
        std::atomic<bool> stopping{false};
        std::size_t next = 0;      // the first step whose events have not come yet
        std::size_t consumed = 0;  // the entries that have had their turn
        auto memory = [&](std::size_t e) { return source ? source->memory(plan.Steps[entries[e]].Entry) : 0; };
        // Copies entry e on a thread of the pool.
        auto copy = [&](std::size_t e) {
            Copied c;
            const std::size_t i = entries[e];
            if (!mayCopy[e] || cancelled() || stopping) {
                c.NotCopied = true;
            } else if (kept.count(i)) {
                c.Result.Status = EntryStatus::Kept;
                c.Result.Lines.push_back({ReportLine::To::Log, "Kept the existing file " + plan.Steps[i].Entry.Text});
            } else {
                try {
                    const Where where = std::exchange(places[e], {});
                    if (where.Error) std::rethrow_exception(where.Error);
                    c.Result = source->copy(plan.Steps[i].Entry, where.Place);
                    if (c.Result.Status == EntryStatus::Written) ++written;
                } catch (...) {
                    c.Error = std::current_exception();
                }
            }
            return c;
        };
        // Entry e's turn, on the calling thread.
        auto take = [&](std::size_t e, Copied c) {
            const std::size_t i = entries[e];
            for (; next < i; ++next) runStep(next);
            next = i + 1;
            consumed = e + 1;
            if (cancelled()) throw platform::CancelError();
            if (c.Error) std::rethrow_exception(c.Error);
            if (c.NotCopied) throw platform::CancelError();  // Cancel came while it waited
            for (const ReportLine& l : c.Result.Lines) {
                if (l.Channel == ReportLine::To::Log)
                    log.sText(l.Text);
                else
                    log.dText(l.Text);
            }
            if (c.Result.Status != EntryStatus::Written) count(outcome, c.Result.Status);
            ++progress.EntriesDone;
            progress.BytesDone += plan.Steps[i].Entry.Bytes;
        };
        // Batch b holds the entries batches[b] to batches[b + 1] - 1, copied one after
        // another by one thread: it holds the memory of the largest. A batch waiting for
        // its turn holds its directory open, so few wait: four per thread.
        platform::ThreadPool pool(threads);
        platform::forEachInOrder<std::vector<Copied>>(
            pool, batches.size() - 1, kCopyInFlightBytes, platform::InOrderWindow{0},
            [&](std::size_t b) {
                std::int64_t most = 0;
                for (std::size_t e = batches[b]; e < batches[b + 1]; ++e) most = std::max(most, memory(e));
                return most;
            },
            [&](std::size_t b) {
                // About to start the entries of batch b. When every entry before them has
                // had its turn (always on one thread), the steps before them run now,
                // events and all; otherwise the ones that create directories run ahead.
                if (batches[b] == consumed)
                    for (; next < entries[batches[b]]; ++next) runStep(next);
                for (std::size_t e = batches[b]; e < batches[b + 1]; ++e) {
                    runAheadTo(entries[e]);
                    mayCopy[e] = !blocked;
                    const PlanStep& s = plan.Steps[entries[e]];
                    if (mayCopy[e] && !kept.count(entries[e])) {
                        try {
                            places[e].Place = roots.place(s.Entry.Root, s.Entry.Text);
                        } catch (...) {
                            places[e].Error = std::current_exception();
                        }
                    }
                }
            },
            [&](std::size_t b) {
                std::vector<Copied> done;
                done.reserve(batches[b + 1] - batches[b]);
                bool failed = false;  // the rest of the batch is not copied: the run stops at that entry
                for (std::size_t e = batches[b]; e < batches[b + 1]; ++e) {
                    if (failed) {
                        done.emplace_back().NotCopied = true;
                        continue;
                    }
                    done.push_back(copy(e));
                    failed = done.back().Error != nullptr;
                }
                return done;
            },
            [&](std::size_t b, std::vector<Copied> done) {
                // Whatever stops the run here stops the entries not yet being copied.
                struct StopOnThrow {
                    std::atomic<bool>& stopping;
                    int exceptions = std::uncaught_exceptions();
                    ~StopOnThrow() {
                        if (std::uncaught_exceptions() > exceptions) stopping = true;
                    }
                } stopOnThrow{stopping};
                for (std::size_t k = 0; k < done.size(); ++k) take(batches[b] + k, std::move(done[k]));
            });
        for (; next < plan.Steps.size(); ++next) runStep(next);
        log.endDebugFile();
    } catch (const platform::CancelError&) {
        outcome.Cancelled = true;
    } catch (const platform::IoError& e) {
        outcome.Error = platform::pathToAnsi(e.path()) + ": " + e.reason();
        outcome.ErrorObject = std::current_exception();
    } catch (const platform::AppError& e) {
        outcome.Error = e.what();
        outcome.ErrorObject = std::current_exception();
    }
    outcome.Written = written;
    return outcome;
}

void ForChosenNodes(const platform::KeyedTree& tree, const std::vector<int>& chosen,
                    const std::function<void(int node)>& visit) {
    std::vector<char> marked(static_cast<std::size_t>(tree.count()) + 1, 0);
    for (int n : chosen)
        if (n >= 1 && n <= tree.count()) marked[n] = 1;
    std::vector<std::pair<int, bool>> stack;  // node, chosen through an ancestor
    for (auto it = tree.topLevel().rbegin(); it != tree.topLevel().rend(); ++it) stack.push_back({*it, false});
    while (!stack.empty()) {
        const auto [n, inherited] = stack.back();
        stack.pop_back();
        const bool on = inherited || marked[n];
        if (on) visit(n);
        const auto& children = tree.node(n).Children;
        for (auto c = children.rbegin(); c != children.rend(); ++c) stack.push_back({*c, on});
    }
}

ExtractPlan PlanExtractNodesTo(const platform::KeyedTree& tree, const std::vector<int>& nodes,
                               const std::string& folder, const std::function<NodeTarget(int node)>& target) {
    ExtractPlan plan;
    std::string root = folder;
    if (root.empty() || root.back() != platform::kPathSeparator) root.push_back(platform::kPathSeparator);

    const bool any = std::any_of(nodes.begin(), nodes.end(), [&](int n) { return n >= 1 && n <= tree.count(); });
    std::vector<std::string> directories;
    std::unordered_set<std::string> seen;
    std::vector<EntryStep> entries;
    ForChosenNodes(tree, any ? nodes : tree.topLevel(), [&](int n) {
        NodeTarget t = target(n);
        if (t.What == NodeTarget::Kind::Entry) {
            const std::size_t last = t.Entry.Text.rfind('\\');
            if (last != std::string::npos && last > 0) {
                std::string dir = t.Entry.Text.substr(0, last);
                if (seen.insert(dir).second) directories.push_back(std::move(dir));
            }
            t.Entry.Root = root;
            entries.push_back(std::move(t.Entry));
        } else if (t.What == NodeTarget::Kind::Directory) {
            if (seen.insert(t.Directory).second) directories.push_back(std::move(t.Directory));
        }
    });

    plan.OpensArchive = true;
    plan.line("Extracting to: " + platform::pathToAnsi(folder));
    plan.dataDirectory(folder, true);
    for (std::string& d : directories) plan.directory(root, std::move(d), ShowAs::ArchivePath);
    plan.LastStep = std::max<int>(static_cast<int>(entries.size()), 1);
    plan.progress(0);
    int done = 0;
    for (EntryStep& e : entries) {
        plan.entry(std::move(e));
        plan.progress(++done);
    }
    return plan;
}
