#include "extract_plan.h"

#include <algorithm>
#include <unordered_set>

#include "diagnostic_log.h"
#include "errors.h"
#include "fs.h"
#include "output_path.h"
#include "text.h"

namespace {

std::string num(long long v) { return std::to_string(v); }

bool isSeparator(char c) { return c == '\\' || c == '/'; }

std::string plural(long long n, const char* one, const char* many) { return num(n) + " " + (n == 1 ? one : many); }

// Creates every missing level of the directory rel below the output root root,
// outermost first, with one "Creating directory: " line each (unless lines is false).
// A path that may not be written below root, or only through a link, is not created:
// one line names it. Returns true when a level was created. Throws IoError when a
// level cannot be created.
bool createDirectoryLevels(DiagnosticLog& log, OutputRoots& roots, const std::string& root, std::string_view rel,
                           ShowAs show, bool lines) {
    while (!rel.empty() && isSeparator(rel.back())) rel.remove_suffix(1);
    bool created = false;
    std::string refusal;
    roots.directory(root, rel, true, refusal, [&](std::string_view level, const std::string& disk) {
        if (lines)
            log.sText("Creating directory: " +
                      (show == ShowAs::DiskPath ? platform::pathToAnsi(disk) : std::string(level)));
        created = true;
    });
    if (!refusal.empty()) log.sText("Skipped directory " + std::string(rel) + ": " + refusal);
    return created;
}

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
        for (std::size_t i = 0; i < plan.Steps.size(); ++i) {
            const PlanStep& s = plan.Steps[i];
            switch (s.What) {
            case PlanStep::Kind::Line: log.sText(s.Text); break;
            case PlanStep::Kind::DebugLine: log.dText(s.Text); break;
            case PlanStep::Kind::Status: events.status(s.Text); break;
            case PlanStep::Kind::DataDirectory: {
                std::string refusal;
                if (roots.prepare(s.Path, s.FollowLink, refusal) && options.DirectoryLines)
                    log.sText("Creating directory: " + platform::pathToAnsi(s.Path));
                if (!refusal.empty()) log.sText("Not extracting below " + platform::pathToAnsi(s.Path) + ": it is a link");
                break;
            }
            case PlanStep::Kind::Directory:
                if (createDirectoryLevels(log, roots, s.Path, s.Text, s.Show, options.DirectoryLines) && s.Announce) {
                    events.status(s.Text);
                    events.checkpoint();
                }
                break;
            case PlanStep::Kind::Entry: {
                if (options.Cancel && options.Cancel->load()) throw platform::CancelError();
                EntryResult r;
                if (kept.count(i)) {
                    r.Status = EntryStatus::Kept;
                    r.Lines.push_back({ReportLine::To::Log, "Kept the existing file " + s.Entry.Text});
                } else {
                    r = source->copy(s.Entry, roots);
                }
                for (const ReportLine& l : r.Lines) {
                    if (l.Channel == ReportLine::To::Log)
                        log.sText(l.Text);
                    else
                        log.dText(l.Text);
                }
                count(outcome, r.Status);
                ++progress.EntriesDone;
                progress.BytesDone += s.Entry.Bytes;
                break;
            }
            case PlanStep::Kind::Progress:
                progress.Step = s.Step;
                events.progress(progress);
                break;
            case PlanStep::Kind::Checkpoint:
                events.checkpoint();
                if (options.Cancel && options.Cancel->load()) throw platform::CancelError();
                break;
            }
        }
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
