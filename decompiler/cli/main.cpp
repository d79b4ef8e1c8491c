// corvane: decompile, list or describe Lua 4.0 chunks from a terminal.
// Exit status: 0 success, 1 an input failed (reason on stderr), 2 usage error.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "chunk.h"
#include "corvane.h"
#include "listing.h"
#include "native_child.h"
#include "platform/errors.h"
#include "platform/fs.h"
#include "platform/version.h"

namespace {

const char usageText[] =
    "usage: corvane decompile FILE... [-o OUT]\n"
    "       corvane list FILE\n"
    "       corvane info FILE\n"
    "       corvane --help | --version\n"
    "decompile writes to standard output for one FILE without -o; otherwise each source\n"
    "goes to FILE.lua, to OUT for one FILE, or into OUT when it is a directory.\n";

// Returns the usage status so that callers can return its result directly; an empty why prints the
// text alone, as for a run without arguments.
int usage(const std::string& why) {
    if (!why.empty()) std::cerr << "corvane: " << why << "\n";
    std::cerr << usageText;
    return 2;
}

std::string baseName(const std::string& path) {
    // Both separators count on every platform: "a/b\c.out" gives "c.out", and a path with neither
    // comes back whole.
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int decompileCommand(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    std::string out;
    bool haveOut = false;
    for (size_t k = 0; k < args.size(); ++k) {
        if (args[k] == "-o") {
            if (k + 1 >= args.size()) return usage("-o needs an output path");
            if (haveOut) return usage("-o given twice");
            // Takes the path along with the option, so the loop does not read it as a FILE; -o may
            // thus stand before, between or after the files.
            out = args[++k];
            haveOut = true;
        } else {
            files.push_back(args[k]);
        }
    }
    if (files.empty()) return usage("decompile needs at least one FILE");
    // One FILE goes into OUT when that is an existing directory and is otherwise written to OUT
    // itself. Several files need a directory, so the check below can fail only for them.
    bool toDirectory = haveOut && (files.size() > 1 || platform::directoryExists(out));
    if (toDirectory && !platform::directoryExists(out)) {
        std::cerr << "corvane: " << out << ": not a directory (needed for several files)\n";
        return 1;
    }
    int status = 0;
    for (const std::string& file : files) {
        std::string error;
        if (files.size() == 1 && !haveOut) {
            std::string source;
            if (corvane::decompilePath(file, source, error) != corvane::resultOk) {
                std::cerr << "corvane: " << error << "\n";
                return 1;
            }
            std::fwrite(source.data(), 1, source.size(), stdout);
            // fwrite may leave bytes in the buffer, so a failed output may show only at the flush.
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        // The extension is added, not replaced: "a.out" becomes "a.out.lua".
        std::string target = !haveOut      ? file + ".lua"
                             : toDirectory ? out + platform::kPathSeparator + baseName(file) + ".lua"
                                           : out;
        // A failure is reported and kept in status, and the remaining files are still processed.
        if (corvane::decompileToFile(file, target, error) != corvane::resultOk) {
            std::cerr << "corvane: " << error << "\n";
            status = 1;
        }
    }
    return status;
}

int viewCommand(const std::string& command, const std::vector<std::string>& args) {
    if (args.size() != 1) return usage(command + " needs exactly one FILE");
    try {
        corvane::Chunk chunk = corvane::loadChunk(corvane::readWholeFile(args[0]));
        // The text is complete before any of it is written, so an input that fails leaves standard
        // output empty. main passes only "list" or "info", so the other branch means info.
        std::string text = command == "list" ? corvane::listChunk(chunk)
                                             : corvane::describeChunk(chunk);
        std::fwrite(text.data(), 1, text.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const corvane::ChunkError& e) {
        // The loader knows only bytes and offsets, not where they came from, so the path is added
        // here.
        std::cerr << "corvane: " << args[0] << ": " << e.what() << "\n";
    } catch (const platform::IoError& e) {
        std::cerr << "corvane: " << e.what() << "\n";
    } catch (const std::exception& e) {
        // This handler comes last because, placed earlier, it would take any exception derived
        // from std::exception before its own handler.
        std::cerr << "corvane: " << args[0] << ": " << e.what() << "\n";
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage("");
    std::string command = args[0];
    // What is left are the command's own arguments, which the command functions count and index
    // from 0.
    args.erase(args.begin());
    if (command == "-h" || command == "--help" || command == "help") {
        std::cout << usageText;
        return 0;
    }
    if (command == "--version") {
        const platform::ProgramVersion v = platform::programVersion();
        std::printf("corvane %d.%d.%d\n", v.Major, v.Minor, v.Revision);
        return 0;
    }
    // The library's own way of running the decompiler apart from itself (not in the usage).
    if (command == corvane::kChildCommand) return args.size() == 1 ? corvane::answerAsChild(args[0]) : 2;
    if (command == "decompile") return decompileCommand(args);
    if (command == "list" || command == "info") return viewCommand(command, args);
    return usage("unknown command \"" + command + "\"");
}
