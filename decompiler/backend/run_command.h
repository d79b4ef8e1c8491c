#pragma once
// Running a program with its arguments, no shell in between, its standard output sent
// to an open file, its standard input empty, with a time limit.
#include <chrono>
#include <string>
#include <vector>

namespace corvane {

struct RunResult {
    enum class Outcome {
        Exited,       // ExitCode holds the program's exit status
        Signalled,    // ended by a signal
        TimedOut,     // still running at the time limit: it and its process group were killed
        StartFailed,  // the program could not be started (Error holds errno)
    };
    Outcome Outcome = Outcome::StartFailed;
    int ExitCode = -1;
    int Error = 0;
};

// Runs argv[0] (looked up on PATH when it has no "/") with argv as its arguments in a
// process group of its own; standard output goes to stdoutFd, standard input reads
// nothing, standard error is the caller's. Waits at most limit, then kills the group.
RunResult runCommand(const std::vector<std::string>& argv, int stdoutFd, std::chrono::milliseconds limit);

}  // namespace corvane
