// tarrock-cli: the viewer's engine from a terminal.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "archive_kind.h"
#include "cls_zlib.h"
#include "extract.h"
#include "errors.h"
#include "fs.h"
#include "hw1_reader.h"
#include "sga_pack.h"
#include "sga_reader.h"
#include "sga_verify.h"
#include "terminal_events.h"
#include "text.h"
#include "thread_pool.h"
#include "version.h"

namespace {

const char* const kUsage =
    "usage: tarrock-cli COMMAND ARGS...\n"
    "  info ARCHIVE [--debug]                    the load report; --debug writes ARCHIVE.debug.txt\n"
    "  tree ARCHIVE                              every tree node: key TAB parent key TAB text\n"
    "  list ARCHIVE                              stored size, real size and path of every entry\n"
    "  extract ARCHIVE KEY... [-C DIR] [--debug] extract the nodes with these keys below DIR/data\n"
    "  extract-all ARCHIVE [-C DIR] [--debug]    extract every entry below DIR/data\n"
    "  verify ARCHIVE                            check the archive's digests and entry checksums\n"
    "  pack SOURCE_DIR ARCHIVE [--alias NAME] [--level 0-9] [--layout hw2|dow]\n"
    "                                            write an SGA archive of a directory tree\n"
    "  --help | --version\n"
    "extract, extract-all, verify and pack take -j N: the threads to use (default: the\n"
    "TARROCK_THREADS environment variable, else every core).\n";

struct UsageError {
    std::string text;
};

struct Args {
    std::string command;
    std::vector<std::string> positional;
    std::string directory;
    bool debug = false;
    std::string alias = "Data";
    int level = 9;
    SgaLayout layout = SgaLayout::Homeworld2;
    int threads = 0;  // 0: platform::defaultThreadCount()
};

Args parse(int argc, char** argv) {
    Args a;
    if (argc < 2) throw UsageError{"no command given"};
    a.command = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char* option) -> std::string {
            if (i + 1 >= argc) throw UsageError{std::string(option) + " needs a value"};
            return argv[++i];
        };
        if (arg == "--debug") {
            a.debug = true;
        } else if (arg == "-C") {
            a.directory = value("-C");
        } else if (arg == "--alias") {
            a.alias = value("--alias");
        } else if (arg == "--level") {
            const std::string v = value("--level");
            if (v.size() != 1 || v[0] < '0' || v[0] > '9') throw UsageError{"--level takes 0 to 9"};
            a.level = v[0] - '0';
        } else if (arg == "--layout") {
            const std::string v = value("--layout");
            if (v == "hw2") a.layout = SgaLayout::Homeworld2;
            else if (v == "dow") a.layout = SgaLayout::DawnOfWar;
            else throw UsageError{"--layout takes hw2 or dow"};
        } else if (arg == "-j" || (arg.size() > 2 && arg.compare(0, 2, "-j") == 0)) {
            const std::string v = arg.size() > 2 ? arg.substr(2) : value("-j");
            const std::optional<int> n = platform::parseThreadCount(v);
            if (!n) throw UsageError{"-j takes a thread count from 1 to " + std::to_string(platform::kMaxThreads)};
            a.threads = *n;
        } else if (arg == "--") {
            for (++i; i < argc; ++i) a.positional.emplace_back(argv[i]);
        } else if (arg.size() > 1 && arg[0] == '-' && !(arg.size() > 1 && arg[1] == 'n')) {
            throw UsageError{"unknown option " + arg};
        } else {
            a.positional.push_back(arg);
        }
    }
    return a;
}

void expectPositional(const Args& a, std::size_t min, std::size_t max) {
    if (a.positional.size() < min || a.positional.size() > max)
        throw UsageError{"wrong number of arguments for " + a.command};
}

int fail(const std::string& text) {
    std::fflush(stdout);
    std::fprintf(stderr, "tarrock-cli: %s\n", text.c_str());
    return 1;
}

struct Loaded {
    TerminalEvents events;
    platform::KeyedTree tree;
    SgaCatalogue sga;
    Hw1Catalogue hw1;
    ArchiveKind kind = ArchiveKind::Sga;
    std::string path;
};

// Loads an archive as the window does. Returns 0 when loaded, else the exit status
// after the reason went to standard error.
int load(Loaded& l, const std::string& path) {
    l.path = path;
    try {
        l.kind = DetectArchiveKind(path);
        const bool loaded = l.kind == ArchiveKind::Hw1 ? ReadHw1Archive(l.events, l.hw1, l.tree, path)
                                                       : ReadSgaArchive(l.events, l.sga, l.tree, path);
        if (!loaded) return 1;
    } catch (const platform::IoError& e) {
        return fail(e.what());
    } catch (const platform::AppError& e) {
        return fail(path + ": load stopped: " + e.what());
    }
    return 0;
}

int cmdInfo(const Args& a) {
    expectPositional(a, 1, 1);
    Loaded l;
    l.events.DebugToFile = a.debug;
    const int status = load(l, a.positional[0]);
    // The reader takes 17-byte file entries when the data header names neither layout.
    const SgaDataHeader& dh = l.sga.DataHeader;
    if (l.kind == ArchiveKind::Sga && !SgaLayoutOfDataHeader(dh)) {
        std::fflush(stdout);
        std::fprintf(stderr,
                     "tarrock-cli: %s: warning: the data header disagrees with the layout read: Items Offset - "
                     "File Offset is %lld, neither 17 nor 20 x Num Files (%d); the file entries were read as "
                     "17 bytes each\n",
                     a.positional[0].c_str(), static_cast<long long>(dh.ItemsOffset) - dh.FileOffset,
                     dh.NumFiles);
    }
    return status;
}

int cmdTree(const Args& a) {
    expectPositional(a, 1, 1);
    Loaded l;
    l.events.PrintLog = false;
    const int status = load(l, a.positional[0]);
    const platform::KeyedTree& t = l.tree;
    std::string out;
    for (int i = 1; i <= t.count(); ++i) {
        const auto& n = t.node(i);
        out += forTerminal(n.Key) + '\t' + (n.Parent ? forTerminal(t.node(n.Parent).Key) : std::string()) + '\t' +
               forTerminal(n.Text) + '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return status;
}

int cmdList(const Args& a) {
    expectPositional(a, 1, 1);
    Loaded l;
    l.events.PrintLog = false;
    if (int status = load(l, a.positional[0])) return status;
    std::printf("%10s %10s  %s\n", "Stored", "Size", "Path");
    std::printf("%10s %10s  %s\n", "----------", "----------", "----");
    long long stored = 0, size = 0, count = 0;
    auto row = [&](long long storedSize, long long realSize, const std::string& path) {
        std::printf("%10lld %10lld  %s\n", storedSize, realSize, forTerminal(path).c_str());
        stored += storedSize;
        size += realSize;
        ++count;
    };
    if (l.kind == ArchiveKind::Hw1) {
        for (std::size_t i = 0; i < l.hw1.Entries.size(); ++i)
            row(l.hw1.Entries[i].ComprSize, l.hw1.Entries[i].UncomprSize, l.hw1.Names[i]);
    } else {
        for (const SgaFile& f : l.sga.Files)
            if (!f.Path.empty()) row(f.CompressedSize, f.UncompressedSize, f.Path);
    }
    std::printf("%10s %10s  %s\n", "----------", "----------", "----");
    std::printf("%10lld %10lld  %lld %s\n", stored, size, count, count == 1 ? "file" : "files");
    return 0;
}

// The archive's absolute path, so that -C changes nothing about which file is read or
// where its debug files go.
std::string absoluteArchive(const std::string& path) {
    std::error_code ec;
    auto abs = std::filesystem::absolute(platform::pathFromBytes(path), ec);
    return ec ? path : platform::pathBytes(abs);
}

// Loads an SGA archive for the extract commands and moves into DIR.
int loadForExtract(Loaded& l, const Args& a) {
    l.events.DebugToFile = a.debug;
    l.events.PrintLog = false;
    if (int status = load(l, absoluteArchive(a.positional[0]))) return status;
    if (l.kind == ArchiveKind::Hw1)
        return fail(a.positional[0] + ": a Homeworld 1 archive is listed only; its entries cannot be extracted");
    l.events.PrintLog = true;
    if (!a.directory.empty()) {
        std::error_code ec;
        std::filesystem::current_path(platform::pathFromBytes(a.directory), ec);
        if (ec) return fail(a.directory + ": " + ec.message());
    }
    return 0;
}

int cmdExtract(const Args& a) {
    if (a.positional.size() < 2) throw UsageError{"extract needs an archive and at least one node key"};
    Loaded l;
    if (int status = loadForExtract(l, a)) return status;
    // Save Selected of each node, all in one run, so that their entries are copied
    // in parallel; the report is the one of the runs one after another.
    int status = 0;
    ExtractPlan plan;
    for (std::size_t k = 1; k < a.positional.size(); ++k) {
        const int node = l.tree.find(a.positional[k]);
        if (node == 0) {
            status = fail("no tree node has the key " + a.positional[k]);
            continue;
        }
        plan.append(PlanSgaExtractSelected(l.sga, l.tree, node));
    }
    clsZlib oZlib;
    try {
        RunSgaExtractPlan(plan, l.events, l.sga, l.path, oZlib, a.threads);
    } catch (const platform::AppError& e) {
        return fail(e.what());
    }
    return l.events.MessagesShown ? 1 : status;
}

int cmdExtractAll(const Args& a) {
    expectPositional(a, 1, 1);
    Loaded l;
    if (int status = loadForExtract(l, a)) return status;
    ProgressLine bar;
    l.events.OnProgress = [&](const ViewerProgress& p) {
        bar.update(p.EntriesDone, p.EntriesTotal, p.BytesDone, p.BytesTotal);
    };
    clsZlib oZlib;
    try {
        ExtractAll(l.events, l.sga, l.tree, l.path, oZlib, a.threads);
    } catch (const platform::AppError& e) {
        bar.finish();
        return fail(e.what());
    }
    bar.finish();
    return 0;
}

int cmdVerify(const Args& a) {
    expectPositional(a, 1, 1);
    Loaded l;
    l.events.PrintLog = false;
    if (int status = load(l, a.positional[0])) return status;
    if (l.kind == ArchiveKind::Hw1) return fail(a.positional[0] + ": Homeworld 1 archives carry no digests to verify");
    try {
        const SgaVerifyResult r = VerifySgaArchive(l.path, l.sga, a.threads);
        for (const std::string& p : r.Problems) std::printf("%s: %s\n", a.positional[0].c_str(), forTerminal(p).c_str());
        if (!r.EntryHeaders)
            std::printf("%s: the archive has no entry headers; only its digests were checked\n", a.positional[0].c_str());
        if (r.Problems.empty())
            std::printf("%s: OK (digests%s)\n", a.positional[0].c_str(),
                        r.EntryHeaders ? (" and " + std::to_string(r.EntriesChecked) + " entry checksums").c_str() : "");
        return r.Problems.empty() ? 0 : 1;
    } catch (const platform::AppError& e) {
        return fail(e.what());
    }
}

int cmdPack(const Args& a) {
    expectPositional(a, 2, 2);
    SgaPackOptions options;
    options.Alias = a.alias;
    options.Level = a.level;
    options.Layout = a.layout;
    options.Threads = a.threads;
    ProgressLine bar;
    options.Progress = [&](const SgaPackProgress& p) {
        bar.update(p.EntriesDone, p.EntriesTotal, p.BytesDone, p.BytesTotal);
    };
    try {
        SgaPackResult r = PackSgaArchive(a.positional[0], a.positional[1], options);
        bar.finish();
        std::printf("%s: %d directories, %d files, %lld bytes\n", a.positional[1].c_str(), r.Directories, r.Files,
                    static_cast<long long>(r.ArchiveSize));
    } catch (const platform::AppError& e) {
        bar.finish();
        return fail(e.what());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
            const platform::ProgramVersion v = platform::programVersion();
            std::printf("tarrock-cli %d.%d.%d\n", v.Major, v.Minor, v.Revision);
            return 0;
        }
        const Args a = parse(argc, argv);
        static const std::map<std::string, int (*)(const Args&)> commands = {
            {"info", cmdInfo},       {"tree", cmdTree},   {"list", cmdList},   {"extract", cmdExtract},
            {"extract-all", cmdExtractAll}, {"verify", cmdVerify}, {"pack", cmdPack}};
        auto it = commands.find(a.command);
        if (it == commands.end()) throw UsageError{"unknown command " + a.command};
        return it->second(a);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "tarrock-cli: %s\n%s", e.text.c_str(), kUsage);
        return 2;
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}
