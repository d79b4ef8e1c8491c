// Programs and work run apart from the process, within a time limit.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <thread>

#include "subprocess.h"

namespace {

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

using Outcome = platform::CommandResult::Kind;
using std::chrono::milliseconds;

struct CommandCase {
    const char* name;
    std::vector<std::string> posix, windows;  // the command on each system
    int limitMs;
    Outcome outcome;
    int exitCode;
    std::string output, windowsOutput;
    bool refuse = false;  // the sink refuses what it is given
};

// A recursion without end (n never falls below 0) that no optimiser may turn into a
// loop.
int deeper(int n) {
    volatile char frame[4096];
    frame[0] = static_cast<char>(n);
    return n < 0 ? 0 : deeper(n + 1) + frame[0];
}

}  // namespace

TEST(RunCommand, OutputStatusesAndTheTimeLimit) {
    const CommandCase cases[] = {
        {"output", {"sh", "-c", "printf 'a\\nb'"}, {"cmd", "/c", "echo hello"}, 60000, Outcome::Exited, 0, "a\nb",
         "hello\r\n"},
        {"status", {"sh", "-c", "echo x; exit 3"}, {"cmd", "/c", "exit 3"}, 60000, Outcome::Exited, 3, "x\n", ""},
        {"no program", {"no-such-program-anywhere"}, {"no-such-program-anywhere"}, 60000, Outcome::StartFailed, -1,
         "", ""},
        {"time limit", {"sleep", "30"}, {"ping", "-n", "30", "127.0.0.1"}, 500, Outcome::TimedOut, -1, "", ""},
        {"sink refuses", {"sh", "-c", "echo x"}, {"cmd", "/c", "echo x"}, 60000, Outcome::OutputFailed, -1, "", "",
         true},
        // The program's background child goes with it when it exits: what it would
        // write later never arrives.
        {"background child", {"sh", "-c", "(sleep 1; echo late) & echo now"}, {"cmd", "/c", "echo now"}, 60000,
         Outcome::Exited, 0, "now\n", "now\r\n"},
    };
    for (const CommandCase& c : cases) {
        std::string output;
        const platform::OutputSink sink = [&](const char* data, std::size_t n) {
            output.append(data, n);
            return !c.refuse;
        };
        const platform::CommandResult r = platform::runCommand(kWindows ? c.windows : c.posix, sink, milliseconds(c.limitMs));
        EXPECT_EQ(r.Outcome, c.outcome) << c.name << ": " << r.Error;
        if (c.outcome == Outcome::Exited) {
            EXPECT_EQ(r.ExitCode, c.exitCode) << c.name;
            EXPECT_EQ(output, kWindows ? c.windowsOutput : c.output) << c.name;
        }
    }
}

TEST(RunIsolated, CrashesAndEndlessWorkCostTheWorkOnly) {
    struct Case {
        const char* name;
        std::function<int(std::string&)> work;
        platform::IsolatedResult::Kind outcome;
        int code;
        std::string output;
        bool posixOnly;
    } cases[] = {
        {"finishes",
         [](std::string& out) {
             out = std::string(200000, 'o');  // more than a pipe holds at once
             return 7;
         },
         platform::IsolatedResult::Kind::Finished, 7, std::string(200000, 'o'), false},
        {"throws", [](std::string&) -> int { throw std::runtime_error("no"); },
         platform::IsolatedResult::Kind::Crashed, 0, "", false},
        {"never ends",
         [](std::string&) -> int {
             for (;;) std::this_thread::sleep_for(milliseconds(10));
         },
         platform::IsolatedResult::Kind::TimedOut, 0, "", false},
        {"aborts", [](std::string&) -> int { std::abort(); }, platform::IsolatedResult::Kind::Crashed, 0, "", true},
        {"overflows its stack", [](std::string&) { return deeper(0); }, platform::IsolatedResult::Kind::Crashed, 0,
         "", true},
    };
    for (const Case& c : cases) {
        if (kWindows && c.posixOnly) continue;  // a crash on a thread is not contained there
        const platform::IsolatedResult r = platform::runIsolated(c.work, milliseconds(500));
        EXPECT_EQ(r.Outcome, c.outcome) << c.name << ": " << r.Error;
        EXPECT_EQ(r.Code, c.code) << c.name;
        EXPECT_TRUE(r.Output == c.output) << c.name;
    }
}
