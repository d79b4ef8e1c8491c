#pragma once
// Starting another program by its path, not waited for, and finding a program on
// the PATH. Tests install a hook that records the start instead.
#include <QString>
#include <functional>

namespace platform::ui {

// Starts the program at path as a separate process with no arguments. The path is
// passed as the program itself, never through a shell. Returns false when it cannot
// be started.
bool startProgram(const QString& path);

// The full path of an executable named name in one of the PATH's directories; empty
// when there is none.
QString findProgramOnPath(const QString& name);

// While a hook is set, no process is started: the hook gets the path and answers.
using StartProgramHook = std::function<bool(const QString&)>;
void setStartProgramHook(StartProgramHook hook);

}  // namespace platform::ui
