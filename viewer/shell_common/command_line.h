#pragma once
// What "tarrock ARGS..." asks for: a window (with an archive to open, or none), the
// usage or the version on the terminal, or the installed program's quick check.
#include <string>
#include <vector>

struct TarrockCommandLine {
    enum class Ask { Window, Help, Version, SmokeTest, Wrong };
    Ask What = Ask::Window;
    std::string Archive;  // Window: the archive to open ("" for none); SmokeTest: its archive
};

// args without the program's name.
TarrockCommandLine ParseTarrockCommandLine(const std::vector<std::string>& args);

// The usage text, ending in a line end.
const char* TarrockUsage();
