/*
 * Turns the program's arguments into one request, answers on the terminal those that need no
 * window, and judges the quick check's findings. Parsing comes first; AnswerOnTerminal then
 * returns an exit status, or nullopt when the caller must go on to open a window. SmokeTestStatus
 * is used only after that window has loaded its archive.
 */
#include "command_line.h"

#include "text.h"
#include "version.h"

TarrockCommandLine ParseTarrockCommandLine(const std::vector<std::string>& args) {
    using Ask = TarrockCommandLine::Ask;
    // Help and version win over anything else given with them (but not after "--",
    // where they would be archives' names).
    for (const std::string& a : args) {
        if (a == "--") break;
        // This separate pass runs before any argument is refused, so "--bogus --help" prints the
        // usage instead of an error.
        if (a == "--help" || a == "-h") return {Ask::Help, {}, {}};
        if (a == "--version") return {Ask::Version, {}, {}};
    }
    auto wrong = [](std::string problem) { return TarrockCommandLine{Ask::Wrong, {}, std::move(problem)}; };
    bool smokeTest = false, optionsEnded = false;
    std::vector<std::string> archives;
    for (const std::string& a : args) {
        // Only the first "--" ends the options: in "-- --" the second is taken as an archive's
        // name.
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && a == "--smoke-test") {
            // Only a flag is set, so the archive may stand before or after the option.
            smokeTest = true;
        } else if (!optionsEnded && !a.empty() && a[0] == '-') {
            // A lone "-" ends up here as well; it does not stand for standard input.
            return wrong("unknown option " + a);
        } else if (a.empty()) {
            // An unset variable in a script ("$ARCHIVE") never means "no archive".
            return wrong("an archive's name cannot be empty");
        } else if (!archives.empty()) {
            return wrong("one archive at most: " + a + " is one too many");
        } else {
            archives.push_back(a);
        }
    }
    const std::string archive = archives.empty() ? std::string() : archives.front();
    // Checked after the loop, since the archive may follow the option. An empty string here can
    // only mean that none was given, because empty arguments were refused above.
    if (smokeTest && archive.empty()) return wrong("--smoke-test needs an archive");
    return {smokeTest ? Ask::SmokeTest : Ask::Window, archive, {}};
}

const char* TarrockUsage() {
    return "usage: tarrock [--] [ARCHIVE]\n"
           "Shows a Homeworld 1, Homeworld 2, Impossible Creatures or Dawn of War archive\n"
           "(.big, .grm*, .sga); ARCHIVE, when given, is opened at once.\n"
           "  --help                 this text\n"
           "  --version              the program's version\n"
           "  --smoke-test ARCHIVE   opens ARCHIVE in a window and closes it again; exit\n"
           "                         status 1, with the reason, when it does not load whole\n"
           "  --                     the end of the options: an archive whose name starts\n"
           "                         with \"-\" follows it\n";
}

std::optional<int> AnswerOnTerminal(const TarrockCommandLine& line, std::FILE* out, std::FILE* err) {
    switch (line.What) {
    case TarrockCommandLine::Ask::Help: std::fputs(TarrockUsage(), out); return 0;
    case TarrockCommandLine::Ask::Version: {
        const platform::ProgramVersion v = platform::programVersion();
        std::fprintf(out, "tarrock %d.%d.%d\n", v.Major, v.Minor, v.Revision);
        return 0;
    }
    case TarrockCommandLine::Ask::Wrong:
        // The problem may quote an argument, so it is converted for the terminal; the usage
        // follows it on the same stream.
        std::fprintf(err, "tarrock: %s\n%s", platform::nativeForTerminal(line.Problem).c_str(), TarrockUsage());
        return 2;
    case TarrockCommandLine::Ask::Window:
    case TarrockCommandLine::Ask::SmokeTest: break;
    }
    return std::nullopt;
}

int SmokeTestStatus(const SmokeTestSeen& seen, std::FILE* err) {
    // Message boxes are tested first and without output, so their text is not followed by a second
    // reason.
    if (seen.MessageBoxes > 0) return 1;
    if (!seen.LoadedWhole) {
        // An empty status would leave the line without a reason, so a general one takes its place.
        const std::string reason = seen.Status.empty() ? "the load stopped early" : seen.Status;
        std::fprintf(err, "tarrock: %s\n", platform::nativeForTerminal(reason).c_str());
        return 1;
    }
    // A load can be complete and still give no nodes, which counts as a failure too.
    if (seen.Nodes == 0) {
        std::fputs("tarrock: the archive shows no tree\n", err);
        return 1;
    }
    return 0;
}
