#include "command_line.h"

TarrockCommandLine ParseTarrockCommandLine(const std::vector<std::string>& args) {
    using Ask = TarrockCommandLine::Ask;
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") return {Ask::Help, {}};
        if (a == "--version") return {Ask::Version, {}};
    }
    if (args.size() == 2 && args[0] == "--smoke-test") return {Ask::SmokeTest, args[1]};
    if (args.empty()) return {Ask::Window, {}};
    if (args.size() == 1 && !args[0].empty() && args[0][0] != '-') return {Ask::Window, args[0]};
    return {Ask::Wrong, {}};
}

const char* TarrockUsage() {
    return "usage: tarrock [ARCHIVE]\n"
           "Shows a Homeworld 1, Homeworld 2, Impossible Creatures or Dawn of War archive\n"
           "(.big, .grm*, .sga); ARCHIVE, when given, is opened at once.\n"
           "  --help      this text\n"
           "  --version   the program's version\n";
}
