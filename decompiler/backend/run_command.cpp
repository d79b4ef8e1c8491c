/*
 * Runs a program with its standard output sent to a given descriptor and stops it at a time limit.
 * On POSIX, runCommand spawns the child in a process group of its own, waitUntil waits for it to
 * end or for the deadline, and fromStatus translates the wait status. At the deadline the group is
 * killed and the child reaped before returning.
 */
#include "run_command.h"

#include <cerrno>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;
#endif

namespace corvane {

#ifdef _WIN32

RunResult runCommand(const std::vector<std::string>&, int, std::chrono::milliseconds) {
    RunResult r;
    r.Error = ENOSYS;  // not built for Windows yet
    return r;
}

#else

namespace {

using Clock = std::chrono::steady_clock;

// The -1 that waitUntil stores when waitpid fails is no normal exit to WIFEXITED, so it comes out
// as Signalled.
RunResult fromStatus(int status) {
    RunResult r;
    if (WIFEXITED(status)) {
        r.Outcome = RunResult::Outcome::Exited;
        r.ExitCode = WEXITSTATUS(status);
    } else {
        r.Outcome = RunResult::Outcome::Signalled;
    }
    return r;
}

// Waits for pid until deadline. True with *status filled when it ended.
bool waitUntil(pid_t pid, Clock::time_point deadline, int* status) {
#ifdef SYS_pidfd_open
    // The descriptor becomes readable when the process ends, so poll sleeps without waking in
    // between. A kernel that lacks the call returns a negative value, and the loop further down
    // takes over.
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        for (;;) {
            // Worked out again on each turn, so an interrupted poll does not extend the limit.
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left < 0) left = 0;
            struct pollfd p = {pidfd, POLLIN, 0};
            int n = poll(&p, 1, static_cast<int>(left));
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) break;
            if (n == 0) {
                close(pidfd);
                return false;
            }
            break;  // poll failed: fall back to a blocking look below
        }
        close(pidfd);
        // poll does not reap the child; waitpid does, and fills the status.
        for (;;) {
            pid_t w = waitpid(pid, status, WNOHANG);
            if (w == pid) return true;
            if (w < 0 && errno != EINTR) { *status = -1; return true; }  // not ours to tell: a failure
            if (Clock::now() >= deadline) return false;
            struct timespec ts = {0, 1000000};
            nanosleep(&ts, nullptr);
        }
    }
#endif
    // No process descriptors: look every few milliseconds.
    long pauseNs = 200000;
    for (;;) {
        pid_t w = waitpid(pid, status, WNOHANG);
        if (w == pid) return true;
        if (w < 0 && errno != EINTR) { *status = -1; return true; }
        if (Clock::now() >= deadline) return false;
        struct timespec ts = {0, pauseNs};
        nanosleep(&ts, nullptr);
        // The pause doubles from 0.2 ms to 12.8 ms, so short runs are noticed quickly and long
        // ones cost little.
        if (pauseNs < 10000000) pauseNs *= 2;
    }
}

}  // namespace

RunResult runCommand(const std::vector<std::string>& argv, int stdoutFd, std::chrono::milliseconds limit) {
    RunResult result;
    if (argv.empty()) {
        result.Error = EINVAL;
        return result;
    }
    std::vector<char*> args;
    // These pointers borrow from argv, which must stay unchanged until the spawn is done.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    // Blocked and ignored signals survive an exec, so the child gets an empty mask and default
    // handling for these four instead of the caller's settings.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // Zero makes the child leader of a new group whose id is its pid; kill(-pid) below depends on
    // that.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    // Returns the error number directly instead of setting errno.
    int err = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (err != 0) {
        result.Error = err;
        return result;
    }

    int status = 0;
    if (waitUntil(pid, Clock::now() + limit, &status)) return fromStatus(status);

    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    // Collects the killed child so that no zombie remains, trying again when a signal interrupts
    // the wait.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.Outcome = RunResult::Outcome::TimedOut;
    return result;
}

#endif

}  // namespace corvane
