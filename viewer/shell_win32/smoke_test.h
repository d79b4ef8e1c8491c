#pragma once
// A quick check that an installed tarrock.exe works: the main window is created and
// shown, the archive is opened through File > Open (the dialog answered by the program
// itself, message boxes printed instead of shown) and the caption, tree size and status
// text are printed on standard output.
#include <string>

// Returns 0 when the archive loaded whole (a tree, no message box), else 1 with the
// reason on standard error.
int runSmokeTest(const std::string& archive);
