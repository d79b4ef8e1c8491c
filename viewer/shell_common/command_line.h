#pragma once
// What "tarrock ARGS..." asks for: a window (with an archive to open, or none), the
// usage or the version on the terminal, or the installed program's quick check.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

struct TarrockCommandLine {
    enum class Ask { Window, Help, Version, SmokeTest, Wrong };
    Ask What = Ask::Window;
    std::string Archive;  // Window: the archive to open ("" for none); SmokeTest: its archive
    std::string Problem;  // Wrong: what was wrong, naming the argument ("unknown option --bogus")
};

// args without the program's name. "--" ends the options: every argument after it is an
// archive, even one starting with "-".
TarrockCommandLine ParseTarrockCommandLine(const std::vector<std::string>& args);

// The usage text, ending in a line end.
const char* TarrockUsage();

// Answers what the terminal answers (Help and Version on out; Wrong, its problem and the
// usage on err) and returns the exit status: 0, or 2 for Wrong. nullopt for the window
// and the quick check, which need the window.
std::optional<int> AnswerOnTerminal(const TarrockCommandLine& line, std::FILE* out, std::FILE* err);

// What the quick check saw once the window had opened its archive.
struct SmokeTestSeen {
    int Nodes = 0;             // the tree's nodes
    int MessageBoxes = 0;      // message boxes the load raised (each printed as it came)
    bool LoadedWhole = false;  // the load read the whole catalogue
    std::string Status;        // the status bar's text, in the native encoding
};

// 0 when the archive loaded whole into a tree without a message box; else 1, after the
// reason went to err (a message box's text went there already).
int SmokeTestStatus(const SmokeTestSeen& seen, std::FILE* err);
