#pragma once
// Running work apart from the calling process, within a time limit: another program
// (no shell in between) whose standard output is handed back, and a function of our
// own whose crash or endless loop must not take the caller down.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace platform {

struct CommandResult {
    enum class Kind {
        Exited,       // ExitCode holds the program's exit status
        Signalled,    // ended by a signal (or, on Windows, by an exception code as status)
        TimedOut,     // still running at the time limit
        StartFailed,  // the program could not be started (Error holds the reason)
        OutputFailed, // the output could not be taken (the sink refused it)
    };
    Kind Outcome = Kind::StartFailed;
    int ExitCode = -1;
    std::string Error;
};

// Receives a program's output as it comes; false stops the run.
using OutputSink = std::function<bool(const char* data, std::size_t n)>;

// Runs argv[0] (looked up on PATH when it holds no separator) with argv as its
// arguments: standard input reads nothing, standard output goes to sink, standard
// error is the caller's. The program runs in a process group of its own (a job on
// Windows), and that whole group is ended when the call returns, whether the program
// exited, failed or ran past limit: nothing it started in the background goes on
// writing once the call has returned. What the program wrote before it exited is
// handed to sink before the call returns; nothing after.
CommandResult runCommand(const std::vector<std::string>& argv, const OutputSink& sink, std::chrono::milliseconds limit);

struct IsolatedResult {
    enum class Kind {
        Finished,     // Code and Output hold what the work returned
        Crashed,      // it ended abnormally (a signal: a stack overflow, an abort)
        TimedOut,     // still running at the time limit: stopped (see runIsolated)
        StartFailed,  // it could not be started (Error holds the reason)
    };
    Kind Outcome = Kind::StartFailed;
    int Code = 0;  // work's return value, 0 to 255
    std::string Output;
    std::string Error;
};

// Runs work apart from the caller and returns what it returned (a code from 0 to 255
// and its output). POSIX systems run it in a child process of its own (fork), so that
// a crash ends the child only and the time limit kills it. On Windows it runs on a
// thread with a large stack: the caller gets TimedOut at the limit while the thread
// is left to finish on its own; a crash there is not contained. work must not expect
// its changes to the process's memory to be seen by the caller, and it is copied and
// may outlive the call: it must hold what it uses by value.
IsolatedResult runIsolated(const std::function<int(std::string& output)>& work, std::chrono::milliseconds limit);

// True where runIsolated contains a crash of its work (a child process); false where it
// runs the work on a thread of the caller's process.
constexpr bool kIsolationContainsCrashes =
#ifdef _WIN32
    false;
#else
    true;
#endif

// For a program that does work for another that started it: a crash ends it at once,
// with no error dialog waiting for a user (Windows), so that its caller sees the end.
void endQuietlyOnCrash();

// Writes n bytes of data to standard output as they are (no line-end translation).
// Returns false when they could not all be written.
bool writeStandardOutput(const char* data, std::size_t n);

// Sets an environment variable of this process (the one getenv reads and children
// inherit), or with value nullptr removes it. Returns false when it could not.
bool setEnvironmentVariable(const char* name, const char* value);

}  // namespace platform
