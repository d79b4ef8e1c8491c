// tarrock-cli: the viewer's engine from a terminal.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "archive_kind.h"
#include "cls_zlib.h"
#include "extract.h"
#include "extract_archive.h"
#include "errors.h"
#include "fs.h"
#include "hw1_reader.h"
#include "hw1_verify.h"
#include "json.h"
#include "load_archive.h"
#include "paths.h"
#include "sga_pack.h"
#include "sga_verify.h"
#include "terminal_events.h"
#include "text.h"
#include "thread_pool.h"
#include "tree_selection.h"
#include "version.h"

namespace {

// One command: its usage line, what it does and the options it takes (each followed by
// a space).
struct CommandHelp {
    const char* Name;
    // Holds no program name: usage() indents it under its heading, and --help prints "usage:
    // tarrock-cli " before it.
    const char* Usage;
    // Goes out right after the usage line with nothing added, so the last line needs its own line
    // break as well.
    const char* Text;
    // main() looks here for the option plus a space, so the last option needs its trailing space
    // too. An empty string refuses every option but the help flags, which parse() does not record.
    const char* Options;
};

// A command needs a row here and an entry in main()'s map. With only the map entry it would run,
// but its options would go unchecked and its --help would print nothing.
const CommandHelp kCommands[] = {
    {"info", "info ARCHIVE [--debug] [--json]",
     "Loads ARCHIVE as the window does and prints its report (the log box's lines).\n"
     "  --debug  also writes the load's debug file, ARCHIVE.debug.txt\n"
     "  --json   the archive's header values as one JSON object instead\n",
     "--debug --json "},
    {"tree", "tree ARCHIVE", "Prints every tree node: key TAB parent key TAB text.\n", ""},
    {"list", "list ARCHIVE [--json]",
     "Prints the stored size, real size and path of every entry, then the totals.\n"
     "  --json   the same as one JSON object\n",
     "--json "},
    {"extract", "extract ARCHIVE SELECTOR... [-C DIR] [-q] [--debug] [-j N]",
     "Save Selected File for each SELECTOR, below DIR/data: a tree node key (see tree),\n"
     "or an archive path, where * and ? stand for characters of one name, / and \\ both\n"
     "separate, letter case is ignored, and a folder selects everything below it\n"
     "(e.g. 'scripts/*.lua').\n"
     "  -C DIR   extract below DIR/data (DIR is created when missing); default: here\n"
     "  -q       leave out the \"Creating directory\" lines\n"
     "  --debug  also writes the load's debug file, ARCHIVE.debug.txt\n"
     "Status 1 when a selector names a folder node or nothing, or an entry was skipped\n"
     "or failed.\n",
     "-C -q --debug -j "},
    {"extract-all", "extract-all ARCHIVE [-C DIR] [-q] [--debug] [-j N]",
     "Save All Files in Archive below DIR/data.\n"
     "  -C DIR   as for extract\n"
     "  -q       leave out the \"Creating directory\" lines\n"
     "  --debug  writes ARCHIVE.debug.extract.txt, and the load's ARCHIVE.debug.txt\n"
     "Status 1 when an entry was skipped or failed.\n",
     "-C -q --debug -j "},
    {"verify", "verify ARCHIVE [--json] [-j N]",
     "Checks the two MD5 digests of the file header and every entry's CRC32 in its\n"
     "entry header (Homeworld 1: expands every entry and checks its size); one line\n"
     "per problem, status 1 if any.\n"
     "  --json   the result as one JSON object\n",
     "--json -j "},
    {"pack", "pack SOURCE_DIR ARCHIVE [--alias NAME] [--level 0-9] [--layout hw2|dow] [--follow-links] [-j N]",
     "Writes an SGA archive of a directory tree (alias Data, level 9 by default).\n"
     "Links in the tree are left out, each with a line on standard error, and so are\n"
     "pipes and devices; status 1 when anything was left out.\n"
     "  --alias NAME    the archive's root, the folder extraction writes below data\n"
     "  --level 0-9     how hard to deflate (0: every entry stored)\n"
     "  --layout hw2|dow  Homeworld 2 (the default) or Dawn of War file entries\n"
     "  --follow-links  pack a link to a file inside the tree as that file\n",
     "--alias --level --layout --follow-links -j "},
};

// Serves both --help, on standard output, and a UsageError, on standard error. The command lines
// come from kCommands, so a new row shows up by itself; the -j paragraph is fixed text and has to
// be kept in step by hand.
std::string usage() {
    std::string out = "usage: tarrock-cli COMMAND ARGS...   (tarrock-cli COMMAND --help for one command)\n";
    for (const CommandHelp& c : kCommands) out += std::string("  ") + c.Usage + "\n";
    out += "  --help | --version\n"
           "extract, extract-all, verify and pack take -j N: the threads to use (default: the\n"
           "TARROCK_THREADS environment variable, else every core).\n";
    return out;
}

// Thrown for a wrong command line by parse(), the commands and main(). It does not derive from
// std::exception, so main() catches it separately and ends with status 2 and the usage text, where
// other failures give 1.
struct UsageError {
    std::string text;
};

// One set of fields for all commands. parse() fills it without looking at which command was named;
// main() then refuses options that the command does not take.
struct Args {
    std::string command;
    std::vector<std::string> positional;
    std::vector<std::string> options;  // the options given, as named in the usage
    // Empty stands for "no -C given": loadForExtract() then stays in the current folder.
    std::string directory;
    bool debug = false;
    bool json = false;
    bool quiet = false;
    bool help = false;
    std::string alias = "Data";
    int level = 9;
    SgaLayout layout = SgaLayout::Homeworld2;
    int threads = 0;  // 0: platform::defaultThreadCount()
    bool followLinks = false;
};

// Reads the command from argv[1], then walks the rest once, so options and positional arguments
// may come in any order. It throws UsageError for an unknown option or a bad value; whether the
// command exists and how many arguments it needs are checked later.
Args parse(int argc, char** argv) {
    Args a;
    if (argc < 2) throw UsageError{"no command given"};
    a.command = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // Notes the option for main()'s check against the table. "-j4" is noted as "-j", the form
        // the table has. Option values never get here, because value() moves i past them.
        if (arg.size() > 1 && arg[0] == '-' && arg[1] != 'n' && arg != "--" && arg != "--help" && arg != "-h")
            a.options.push_back(arg.compare(0, 2, "-j") == 0 ? "-j" : arg);
        // Takes the next argument whatever it looks like and advances the loop's own i, so "-C -q"
        // makes "-q" the folder and does not set quiet.
        auto value = [&](const char* option) -> std::string {
            if (i + 1 >= argc) throw UsageError{std::string(option) + " needs a value"};
            return argv[++i];
        };
        if (arg == "--debug") {
            a.debug = true;
        } else if (arg == "--follow-links") {
            a.followLinks = true;
        } else if (arg == "--json") {
            a.json = true;
        } else if (arg == "-q") {
            a.quiet = true;
        } else if (arg == "--help" || arg == "-h") {
            a.help = true;
        } else if (arg == "-C") {
            a.directory = value("-C");
            // An empty folder (an unset variable in a script) never means "here".
            if (a.directory.empty()) throw UsageError{"-C needs a folder"};
        } else if (arg == "--alias") {
            a.alias = value("--alias");
        } else if (arg == "--level") {
            const std::string v = value("--level");
            // Exactly one digit passes: "7" gives '7' - '0' = 7, while "10", "-1" and an empty
            // value are refused.
            if (v.size() != 1 || v[0] < '0' || v[0] > '9') throw UsageError{"--level takes 0 to 9"};
            a.level = v[0] - '0';
        } else if (arg == "--layout") {
            const std::string v = value("--layout");
            if (v == "hw2") a.layout = SgaLayout::Homeworld2;
            else if (v == "dow") a.layout = SgaLayout::DawnOfWar;
            else throw UsageError{"--layout takes hw2 or dow"};
        } else if (arg == "-j" || (arg.size() > 2 && arg.compare(0, 2, "-j") == 0)) {
            // Both spellings are taken: "-j4" yields "4" from its own text, and "-j 4" fetches "4"
            // as the next argument.
            const std::string v = arg.size() > 2 ? arg.substr(2) : value("-j");
            const std::optional<int> n = platform::parseThreadCount(v);
            if (!n) throw UsageError{"-j takes a thread count from 1 to " + std::to_string(platform::kMaxThreads)};
            a.threads = *n;
        } else if (arg == "--") {
            // Everything after "--" is positional, even when it starts with a dash. The inner loop
            // uses the same i, so the outer loop ends with it.
            for (++i; i < argc; ++i) a.positional.emplace_back(argv[i]);
        } else if (arg.size() > 1 && arg[0] == '-' && !(arg.size() > 1 && arg[1] == 'n')) {
            // An argument starting with "-n" does not get here but becomes positional, as does a
            // lone "-"; the test that records options above makes the same exception, and the two
            // have to agree.
            throw UsageError{"unknown option " + arg};
        } else {
            a.positional.push_back(arg);
        }
    }
    return a;
}

// Counts only what follows the command and is no option or option value: "list a.sga --json" has
// one positional argument.
void expectPositional(const Args& a, std::size_t min, std::size_t max) {
    if (a.positional.size() < min || a.positional.size() > max)
        throw UsageError{"wrong number of arguments for " + a.command};
}

// text: native bytes (or already forTerminal); control characters are shown escaped.
int fail(const std::string& text) {
    // Standard output is buffered, so it is flushed first; otherwise the error could appear ahead
    // of output printed before it when both go to one place. The result is always 1, which lets
    // callers write "return fail(...)".
    std::fflush(stdout);
    std::fprintf(stderr, "tarrock-cli: %s\n", platform::nativeForTerminal(text).c_str());
    return 1;
}

// A path or argument the user gave, as the terminal is sent it.
std::string shown(const std::string& native) { return platform::nativeForTerminal(native); }

// Everything one command knows about its archive. load() fills it, and the accessors give the
// commands a single place to reach the catalogue that belongs to kind().
struct Loaded {
    TerminalEvents events;
    platform::KeyedTree tree;
    modBIG catalogues;
    LoadOutcome outcome;
    std::string path;
    const SgaCatalogue& sga() const { return catalogues.Sga; }
    const Hw1Catalogue& hw1() const { return catalogues.Hw1; }
    ArchiveKind kind() const { return outcome.Kind; }
    ShownArchive shown() const { return {kind(), catalogues, tree, path}; }
};

// Loads an archive as the window does. Returns 0 when loaded, else the exit status
// after the reason went to standard error.
int load(Loaded& l, const std::string& path) {
    // The path is stored before loading, since shown(), the JSON output and the file size check
    // all read it from here.
    l.path = path;
    l.events.PrintMessages = false;  // the outcome names the file
    l.outcome = LoadArchive(l.events, l.catalogues, l.tree, path);
    // Turned on again so that messages during a later extraction are printed.
    l.events.PrintMessages = true;
    // Any result but Complete gives status 1, yet l keeps what was read up to then; cmdTree and
    // cmdInfo still use it after a failed load.
    if (l.outcome.Result == LoadResult::Complete) return 0;
    return fail(forTerminal(l.outcome.summary(platform::pathToAnsi(path))));
}

// info --json: the header values of the archive.
void printInfoJson(const Loaded& l) {
    // Builds the whole object in memory and writes it in one go. Only the header of the archive's
    // own kind is read, so the keys after "archive" differ between "hw1" and "sga".
    JsonWriter j;
    j.beginObject().key("archive").value(platform::pathToAnsi(l.path));
    if (l.kind() == ArchiveKind::Hw1) {
        const Hw1Header& h = l.hw1().Header;
        j.key("kind").value("hw1").key("identifier").value(h.Identifier).key("version").value(h.Version);
        j.key("records").value(static_cast<std::int64_t>(h.Records)).key("sortFlag").value(static_cast<std::int64_t>(h.SortFlag));
    } else {
        const SgaFileHeader& fh = l.sga().FileHeader;
        const SgaDataHeader& dh = l.sga().DataHeader;
        j.key("kind").value("sga").key("identifier").value(fh.Identifier).key("version").value(fh.Version);
        j.key("archiveType").value(StripNuls(fh.ArchiveType)).key("dataHeaderSize").value(fh.DataHeaderSize);
        j.key("dataOffset").value(fh.DataOffset);
        j.key("tocOffset").value(dh.TocOffset).key("directoryOffset").value(dh.DirectoryOffset);
        j.key("fileOffset").value(dh.FileOffset).key("itemsOffset").value(dh.ItemsOffset);
        j.key("directories").value(dh.NumDirectories).key("files").value(dh.NumFiles).key("items").value(dh.NumItems);
        j.key("tocs").beginArray();
        // Starts at 1, so element 0 is not reported; an empty Tocs or one with a single element
        // gives an empty "tocs" array.
        for (std::size_t t = 1; t < l.sga().Tocs.size(); ++t) {
            const SgaToc& toc = l.sga().Tocs[t];
            j.beginObject().key("alias").value(toc.Alias).key("startName").value(toc.StartName);
            j.key("startDir").value(toc.StartDir).key("endDir").value(toc.EndDir);
            j.key("startFile").value(toc.StartFile).key("endFile").value(toc.EndFile);
            j.key("folderOffset").value(toc.FolderOffset).endObject();
        }
        j.endArray();
    }
    j.endObject();
    std::fputs(j.text().c_str(), stdout);
}

// A warning on standard error when the entries together claim more than 1,000 times
// the archive's size: extracting them could fill the disk from a small file.
void warnWhenEntriesClaimTooMuch(const Loaded& l, const std::string& arg) {
    // A rejected archive has no entries worth adding up, and load() has already reported it. Other
    // incomplete loads are still checked.
    if (l.outcome.Result == LoadResult::Rejected) return;
    long long claimed = 0;
    if (l.kind() == ArchiveKind::Hw1) {
        // A negative size counts as 0, so it cannot cancel out the large claims of other entries.
        for (const Hw1Record& r : l.hw1().Entries) claimed += std::max<long long>(r.UncomprSize, 0);
    } else {
        for (const SgaFile& f : l.sga().Files) claimed += std::max<long long>(f.UncompressedSize, 0);
    }
    std::int64_t size = 0;
    try {
        size = platform::fileSize(l.path);
    } catch (const platform::IoError&) {
        // The check only serves a warning, so a size that cannot be read skips it and leaves the
        // command's status alone.
        return;
    }
    // An empty file counts as one byte here. With a 2,000-byte archive, 2,000,000 claimed bytes
    // stay silent and 2,000,001 give the warning.
    if (claimed <= 1000 * std::max<std::int64_t>(size, 1)) return;
    std::fflush(stdout);
    std::fprintf(stderr,
                 "tarrock-cli: %s: warning: the entries claim %lld bytes in all, more than 1000 times the "
                 "archive's %lld bytes; extracting them writes every one\n",
                 shown(arg).c_str(), claimed, static_cast<long long>(size));
}

// Only the load decides the status; the warnings below go to standard error and leave it
// unchanged. They are also printed for a load that stopped part way, as long as the archive was
// not rejected.
int cmdInfo(const Args& a) {
    expectPositional(a, 1, 1);
    Loaded l;
    l.events.DebugToFile = a.debug;
    // With --json the report lines are dropped, so that standard output holds nothing but the
    // object.
    l.events.PrintLog = !a.json;
    const int status = load(l, a.positional[0]);
    if (status == 0 && a.json) printInfoJson(l);
    warnWhenEntriesClaimTooMuch(l, a.positional[0]);
    // The reader takes 17-byte file entries when the data header names neither layout.
    const SgaDataHeader& dh = l.sga().DataHeader;
    // With 10 files the message expects a distance of 170 or 200 between the two offsets. The
    // subtraction below is done in long long, so an Items Offset smaller than File Offset shows up
    // as a negative number.
    if (l.kind() == ArchiveKind::Sga && l.outcome.Result != LoadResult::Rejected && !SgaLayoutOfDataHeader(dh)) {
        std::fflush(stdout);
        std::fprintf(stderr,
                     "tarrock-cli: %s: warning: the data header disagrees with the layout read: Items Offset - "
                     "File Offset is %lld, neither 17 nor 20 x Num Files (%d); the file entries were read as "
                     "17 bytes each\n",
                     shown(a.positional[0]).c_str(), static_cast<long long>(dh.ItemsOffset) - dh.FileOffset,
                     dh.NumFiles);
    }
    return status;
}

// Prints the nodes even when the load failed, so a partly read archive shows the tree it got to,
// with the failure still in the status.
int cmdTree(const Args& a) {
    expectPositional(a, 1, 1);
    Loaded l;
    l.events.PrintLog = false;
    const int status = load(l, a.positional[0]);
    const platform::KeyedTree& t = l.tree;
    std::string out;
    // Nodes are numbered from 1 and a Parent of 0 means none, so a top node prints its key, a TAB,
    // an empty field, a TAB and its text.
    for (int i = 1; i <= t.count(); ++i) {
        const auto& n = t.node(i);
        out += forTerminal(n.Key) + '\t' + (n.Parent ? forTerminal(t.node(n.Parent).Key) : std::string()) + '\t' +
               forTerminal(n.Text) + '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return status;
}

// Gathers both archive kinds into one row type first, so that the totals, the JSON and the table
// are each written once.
int cmdList(const Args& a) {
    expectPositional(a, 1, 1);
    Loaded l;
    l.events.PrintLog = false;
    if (int status = load(l, a.positional[0])) return status;
    warnWhenEntriesClaimTooMuch(l, a.positional[0]);
    // Path points into the catalogue held by l, which must stay unchanged while the rows are in
    // use. Sizes are widened to long long so that the totals have more room than a single entry
    // needs.
    struct Row {
        long long Stored, Size;
        const std::string* Path;
    };
    std::vector<Row> rows;
    if (l.kind() == ArchiveKind::Hw1) {
        // Entries and Names run in parallel: the name of record i is Names[i].
        for (std::size_t i = 0; i < l.hw1().Entries.size(); ++i)
            rows.push_back({l.hw1().Entries[i].ComprSize, l.hw1().Entries[i].UncomprSize, &l.hw1().Names[i]});
    } else {
        // Files with an empty path are left out of the rows, and so out of the totals and the file
        // count too.
        for (const SgaFile& f : l.sga().Files)
            if (!f.Path.empty()) rows.push_back({f.CompressedSize, f.UncompressedSize, &f.Path});
    }
    long long stored = 0, size = 0;
    for (const Row& r : rows) {
        stored += r.Stored;
        size += r.Size;
    }
    const long long count = static_cast<long long>(rows.size());
    if (a.json) {
        JsonWriter j;
        j.beginObject().key("archive").value(platform::pathToAnsi(l.path)).key("entries").beginArray();
        // Paths go to the JSON writer as stored; forTerminal is for the table only.
        for (const Row& r : rows)
            j.beginObject().key("path").value(*r.Path).key("stored").value(r.Stored).key("size").value(r.Size).endObject();
        j.endArray().key("files").value(count).key("stored").value(stored).key("size").value(size).endObject();
        std::fputs(j.text().c_str(), stdout);
        return 0;
    }
    std::printf("%10s %10s  %s\n", "Stored", "Size", "Path");
    std::printf("%10s %10s  %s\n", "----------", "----------", "----");
    for (const Row& r : rows) std::printf("%10lld %10lld  %s\n", r.Stored, r.Size, forTerminal(*r.Path).c_str());
    std::printf("%10s %10s  %s\n", "----------", "----------", "----");
    std::printf("%10lld %10lld  %lld %s\n", stored, size, count, count == 1 ? "file" : "files");
    return 0;
}

// The archive's absolute path, so that -C changes nothing about which file is read or
// where its debug files go.
std::string absoluteArchive(const std::string& path) {
    // Has to run before loadForExtract() changes the current folder. Started in /games, "a.sga"
    // becomes "/games/a.sga" and still names the same file after -C out. If no absolute path can
    // be formed, the given one is used.
    std::error_code ec;
    auto abs = std::filesystem::absolute(platform::pathFromBytes(path), ec);
    return ec ? path : platform::pathBytes(abs);
}

// Loads an archive for the extract commands and moves into DIR, created when
// missing.
int loadForExtract(Loaded& l, const Args& a) {
    l.events.DebugToFile = a.debug;
    l.events.PrintLog = false;
    if (int status = load(l, absoluteArchive(a.positional[0]))) return status;
    // The load's report is dropped, but the extraction's lines are wanted.
    l.events.PrintLog = true;
    if (!a.directory.empty()) {
        std::error_code ec;
        const std::filesystem::path dir = platform::pathFromBytes(a.directory);
        // A folder that already exists is no error here, so extracting to the same DIR again
        // works. The move into it is tried only if this step succeeded, and one check covers both.
        std::filesystem::create_directories(dir, ec);
        if (!ec) std::filesystem::current_path(dir, ec);
        if (ec) return fail(a.directory + ": " + ec.message());
    }
    return 0;
}

// Runs an extract command's plan with a progress bar; status 1, with the summary on
// standard error, unless every entry asked for was written.
int runPlan(Loaded& l, const Args& a, const ExtractPlan& plan) {
    ProgressLine bar;
    // Two links to the same bar: Bar lets TerminalEvents take it off the screen around printed
    // lines, and OnProgress feeds it new figures.
    l.events.Bar = &bar;
    l.events.OnProgress = [&](const ViewerProgress& p) {
        bar.update(p.EntriesDone, p.EntriesTotal, p.BytesDone, p.BytesTotal);
    };
    clsZlib oZlib;
    RunOptions options;
    options.DirectoryLines = !a.quiet;
    options.Threads = a.threads;
    const ExtractOutcome outcome = RunExtractPlan(plan, EntrySourceOpener(l.shown(), oZlib), l.events, options);
    // The bar is local to this function, so the events must not keep pointing to it. finish() then
    // ends its line before a summary is printed.
    l.events.Bar = nullptr;
    bar.finish();
    if (outcome.complete()) return 0;
    return fail(forTerminal(outcome.summary()));
}

// Turns all selectors into one plan and runs it once. A selector that matches nothing does not
// stop the others: it is named in the plan, and the rest is still extracted.
int cmdExtract(const Args& a) {
    if (a.positional.size() < 2) throw UsageError{"extract needs an archive and at least one selector"};
    Loaded l;
    if (int status = loadForExtract(l, a)) return status;
    ExtractPlan plan;
    std::vector<std::string> unmatched;
    std::unordered_set<int> planned;  // a node that several selectors name is extracted once
    for (std::size_t k = 1; k < a.positional.size(); ++k) {
        const std::string& selector = a.positional[k];
        std::vector<int> nodes;
        // The key is tried first; find() gives 0 for no such key, and only then is the selector
        // read as a path pattern. A selector that fits both therefore means the node.
        if (int key = l.tree.find(selector)) {
            nodes = {key};  // a folder's key gets the Part's "Cannot extract directory"
        } else {
            nodes = FileNodes(l.shown(), NodesMatchingPath(l.tree, platform::pathToAnsi(selector)));
            if (nodes.empty()) unmatched.push_back(selector);
        }
        for (int n : nodes)
            if (planned.insert(n).second) plan.append(PlanExtractSelected(l.shown(), n));
    }
    if (!unmatched.empty()) {
        std::string names;
        for (const std::string& u : unmatched) names += (names.empty() ? "" : ", ") + platform::pathToAnsi(u);
        // Joined to what the plan already says: selectors x and y without a match give "no file
        // matches x, y", after "; " if Nothing had text before.
        plan.Nothing += std::string(plan.Nothing.empty() ? "" : "; ") + "no file matches " + names;
    }
    return runPlan(l, a, plan);
}

int cmdExtractAll(const Args& a) {
    expectPositional(a, 1, 1);
    Loaded l;
    if (int status = loadForExtract(l, a)) return status;
    return runPlan(l, a, PlanExtractAll(l.shown()));
}

// Problems found are results and go to standard output; a check that could not be carried out
// throws and is reported on standard error. Both end in status 1.
int cmdVerify(const Args& a) {
    expectPositional(a, 1, 1);
    Loaded l;
    l.events.PrintLog = false;
    if (int status = load(l, a.positional[0])) return status;
    // --json: the result as one object.
    auto printJson = [&](const std::vector<std::string>& problems, bool entryHeaders, int entriesChecked) {
        JsonWriter j;
        j.beginObject().key("archive").value(platform::pathToAnsi(l.path)).key("ok").value(problems.empty());
        j.key("entryHeaders").value(entryHeaders).key("entriesChecked").value(entriesChecked);
        j.key("problems").beginArray();
        for (const std::string& p : problems) j.value(p);
        j.endArray().endObject();
        std::fputs(j.text().c_str(), stdout);
        return problems.empty() ? 0 : 1;
    };
    try {
        if (l.kind() == ArchiveKind::Hw1) {
            const Hw1VerifyResult r = VerifyHw1Archive(l.path, l.hw1(), a.threads);
            if (a.json) return printJson(r.Problems, false, r.EntriesChecked);
            for (const std::string& p : r.Problems)
                std::printf("%s: %s\n", shown(a.positional[0]).c_str(), forTerminal(p).c_str());
            if (r.Problems.empty())
                std::printf("%s: OK (%d entries read and their sizes checked)\n", shown(a.positional[0]).c_str(),
                            r.EntriesChecked);
            return r.Problems.empty() ? 0 : 1;
        }
        const SgaVerifyResult r = VerifySgaArchive(l.path, l.sga(), a.threads);
        if (a.json) return printJson(r.Problems, r.EntryHeaders, r.EntriesChecked);
        for (const std::string& p : r.Problems)
            std::printf("%s: %s\n", shown(a.positional[0]).c_str(), forTerminal(p).c_str());
        // Printed only if at least one file is not counted in EntriesOutside: with 5 files, 4
        // outside print the line and 5 do not. An archive without files prints nothing here
        // either.
        if (!r.EntryHeaders && r.EntriesOutside < static_cast<int>(l.sga().Files.size()))
            std::printf("%s: the archive has no entry headers; only its digests were checked\n",
                        shown(a.positional[0]).c_str());
        // Reads "OK (digests and 12 entry checksums)" with entry headers, else "OK (digests)". The
        // temporary string behind c_str() lives until the printf call is done.
        if (r.Problems.empty())
            std::printf("%s: OK (digests%s)\n", shown(a.positional[0]).c_str(),
                        r.EntryHeaders ? (" and " + std::to_string(r.EntriesChecked) + " entry checksums").c_str() : "");
        return r.Problems.empty() ? 0 : 1;
    } catch (const platform::AppError& e) {
        return fail(e.what());
    }
}

// Ends with 0 only when the whole tree went in. When entries were skipped, the archive and its
// totals line are there, but the status is 1.
int cmdPack(const Args& a) {
    expectPositional(a, 2, 2);
    SgaPackOptions options;
    options.Alias = a.alias;
    options.Level = a.level;
    options.Layout = a.layout;
    options.Threads = a.threads;
    options.FollowLinks = a.followLinks;
    ProgressLine bar;
    // Hides the bar around the line, because both use standard error and the text would otherwise
    // be appended to the bar.
    options.Skipped = [&bar](const std::string& path, const std::string& why) {
        bar.hide();
        std::fprintf(stderr, "tarrock-cli: %s: skipped: %s\n", shown(path).c_str(), why.c_str());
        bar.show();
    };
    options.Progress = [&](const SgaPackProgress& p) {
        bar.update(p.EntriesDone, p.EntriesTotal, p.BytesDone, p.BytesTotal);
    };
    try {
        SgaPackResult r = PackSgaArchive(a.positional[0], a.positional[1], options);
        // Ends the bar's line before the totals are printed; the handler below does the same
        // before its error.
        bar.finish();
        std::printf("%s: %d directories, %d files, %lld bytes\n", shown(a.positional[1]).c_str(), r.Directories, r.Files,
                    static_cast<long long>(r.ArchiveSize));
        // The archive holds the rest, but the tree was not packed whole.
        if (r.Skipped > 0)
            return fail(std::to_string(r.Skipped) + (r.Skipped == 1 ? " entry" : " entries") + " of " +
                        a.positional[0] + " left out of the archive");
    } catch (const platform::AppError& e) {
        bar.finish();
        return fail(e.what());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // Checked before parse(), which would take these words for a command name.
        if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
            std::fputs(usage().c_str(), stdout);
            return 0;
        }
        if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
            const platform::ProgramVersion v = platform::programVersion();
            std::printf("tarrock-cli %d.%d.%d\n", v.Major, v.Minor, v.Revision);
            return 0;
        }
        // From here the order is: parse, find the command, check its options, then help or run.
        // Help thus needs a known command and fitting options, but no archive.
        const Args a = parse(argc, argv);
        static const std::map<std::string, int (*)(const Args&)> commands = {
            {"info", cmdInfo},       {"tree", cmdTree},   {"list", cmdList},   {"extract", cmdExtract},
            {"extract-all", cmdExtractAll}, {"verify", cmdVerify}, {"pack", cmdPack}};
        auto it = commands.find(a.command);
        if (it == commands.end()) throw UsageError{"unknown command " + a.command};
        for (const CommandHelp& c : kCommands)
            if (a.command == c.Name)
                for (const std::string& o : a.options)
                    if (!std::strstr(c.Options, (o + " ").c_str()))
                        throw UsageError{a.command + " does not take " + o};
        if (a.help) {
            for (const CommandHelp& c : kCommands)
                if (a.command == c.Name) std::printf("usage: tarrock-cli %s\n%s", c.Usage, c.Text);
            return 0;
        }
        // Runs inside the try block, so a wrong argument count found by the command also ends with
        // the usage text and status 2.
        return it->second(a);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "tarrock-cli: %s\n%s", e.text.c_str(), usage().c_str());
        return 2;
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}
