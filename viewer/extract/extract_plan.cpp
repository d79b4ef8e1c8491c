#include "extract_plan.h"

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

// Creates every missing level of the directory rel below root, outermost first, with
// one "Creating directory: " line each. A path that may not be written below root is
// not created: one line names it. Returns true when a level was created. Throws
// IoError when a level cannot be created.
bool createDirectoryLevels(DiagnosticLog& log, const std::string& root, std::string_view rel, ShowAs show) {
    while (!rel.empty() && isSeparator(rel.back())) rel.remove_suffix(1);
    const OutputPath whole = ArchivePathToDisk(root, rel);
    if (!whole.ok()) {
        log.sText("Skipped directory " + std::string(rel) + ": " + whole.Refusal);
        return false;
    }
    bool created = false;
    for (std::size_t end = 0; end <= rel.size(); ++end) {
        if (end < rel.size() && !isSeparator(rel[end])) continue;
        const std::string_view level = rel.substr(0, end);
        if (level.empty() || isSeparator(level.back())) continue;  // a doubled separator: the same level
        const std::string disk = end == rel.size() ? whole.Path : ArchivePathToDisk(root, level).Path;
        if (platform::directoryExists(disk)) continue;
        log.sText("Creating directory: " +
                  (show == ShowAs::DiskPath ? platform::pathToAnsi(disk) : std::string(level)));
        platform::createDirectory(disk);
        created = true;
    }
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
void ExtractPlan::dataDirectory(std::string diskPath) { add(Steps, PlanStep::Kind::DataDirectory).Path = std::move(diskPath); }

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

bool ExtractOutcome::complete() const {
    return Nothing.empty() && !Cancelled && Error.empty() && Written + Kept == Entries;
}

std::string ExtractOutcome::summary() const {
    const std::string done = num(Written) + " of " + num(Entries) + " entries extracted";
    if (!Error.empty()) return "Extraction stopped: " + Error + " (" + done + ")";
    if (Cancelled) return "Extraction cancelled: " + done;
    if (!Nothing.empty() && Entries == 0) return "No file extracted: " + Nothing;
    if (Written + Kept == Entries) {
        std::string s = plural(Written, "file", "files") + " extracted";
        if (Kept) s += ", " + plural(Kept, "existing file", "existing files") + " kept";
        return s;
    }
    std::string s = done;
    if (Skipped) s += ", " + num(Skipped) + " skipped";
    if (Failed) s += ", " + num(Failed) + " failed";
    if (Kept) s += ", " + num(Kept) + " kept";
    return s + ": see the log";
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
        for (std::size_t i = 0; i < plan.Steps.size(); ++i) {
            const PlanStep& s = plan.Steps[i];
            switch (s.What) {
            case PlanStep::Kind::Line: log.sText(s.Text); break;
            case PlanStep::Kind::DebugLine: log.dText(s.Text); break;
            case PlanStep::Kind::Status: events.status(s.Text); break;
            case PlanStep::Kind::DataDirectory:
                if (!platform::directoryExists(s.Path)) {
                    log.sText("Creating directory: " + platform::pathToAnsi(s.Path));
                    platform::createDirectory(s.Path);
                }
                break;
            case PlanStep::Kind::Directory:
                if (createDirectoryLevels(log, s.Path, s.Text, s.Show) && s.Announce) {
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
                    r = source->copy(s.Entry);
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
