#include "subprocess.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#ifdef _WIN32
#include <process.h>
#include <windows.h>

#include "fs_internal.h"
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace platform {

#ifndef _WIN32

namespace {

using Clock = std::chrono::steady_clock;

int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : left > 1000000 ? 1000000 : static_cast<int>(left);
}

// A descriptor that becomes readable when pid ends, or -1 where the system has none.
int processDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// Whether pid has ended, without reaping it: its id (and its group's) stays reserved
// until reap().
bool hasEnded(pid_t pid) {
    for (;;) {
        siginfo_t info{};
        const int r = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if (r < 0 && errno == EINTR) continue;
        return r < 0 || info.si_pid == pid;
    }
}

int reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

enum class Read { Waiting, Ended, Refused };

// Hands what fd holds now (it does not block) to sink.
Read readAvailable(int fd, const OutputSink& sink) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            if (!sink(buffer, static_cast<std::size_t>(n))) return Read::Refused;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Read::Waiting;
        return Read::Ended;  // the end, or an error that ends it
    }
}

// Waits until pid ends or deadline passes, handing what fd gives to sink meanwhile
// (fd is closed here at its end). Returns whether pid ended; refused when sink did.
bool waitReading(pid_t pid, int& fd, const OutputSink& sink, Clock::time_point deadline, bool& refused) {
    const int pidFd = processDescriptor(pid);
    bool ended = false;
    while (!ended && !refused) {
        const int left = millisecondsUntil(deadline);
        if (left == 0) break;
        struct pollfd fds[2];
        nfds_t n = 0;
        if (fd >= 0) fds[n++] = {fd, POLLIN, 0};
        if (pidFd >= 0) fds[n++] = {pidFd, POLLIN, 0};
        // Without a process descriptor the end is looked for every few milliseconds.
        const int r = ::poll(fds, n, pidFd >= 0 ? left : std::min(left, 5));
        if (r < 0 && errno != EINTR) break;
        if (fd >= 0 && r > 0 && fds[0].revents) {
            const Read got = readAvailable(fd, sink);
            if (got == Read::Refused) refused = true;
            if (got == Read::Ended) {
                ::close(fd);
                fd = -1;
            }
        }
        ended = hasEnded(pid);
    }
    if (pidFd >= 0) ::close(pidFd);
    return ended;
}

}  // namespace

CommandResult runCommand(const std::vector<std::string>& argv, const OutputSink& sink, std::chrono::milliseconds limit) {
    CommandResult result;
    if (argv.empty()) {
        result.Error = "no program named";
        return result;
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        result.Error = std::strerror(errno);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGCHLD, SIGINT, SIGTERM}) sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int err = ::posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(out[1]);
    if (err != 0) {
        ::close(out[0]);
        result.Error = std::strerror(err);
        return result;
    }
    int fd = out[0];
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);

    bool refused = false;
    const bool ended = waitReading(pid, fd, sink, Clock::now() + limit, refused);
    // The whole group goes, the program itself too unless it ended; its id is still
    // reserved (not reaped yet), so the signal reaches no one else.
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    const int status = reap(pid);
    // What was written before the end is still in the pipe.
    if (fd >= 0 && ended && !refused && readAvailable(fd, sink) == Read::Refused) refused = true;
    if (fd >= 0) ::close(fd);

    if (refused) {
        result.Outcome = CommandResult::Kind::OutputFailed;
    } else if (!ended) {
        result.Outcome = CommandResult::Kind::TimedOut;
    } else if (WIFEXITED(status)) {
        result.Outcome = CommandResult::Kind::Exited;
        result.ExitCode = WEXITSTATUS(status);
    } else {
        result.Outcome = CommandResult::Kind::Signalled;
    }
    return result;
}

IsolatedResult runIsolated(const std::function<int(std::string& output)>& work, std::chrono::milliseconds limit) {
    IsolatedResult result;
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) {
        result.Error = std::strerror(errno);
        return result;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        result.Error = std::strerror(errno);
        ::close(channel[0]);
        ::close(channel[1]);
        return result;
    }
    if (pid == 0) {
        // The child: the code byte, then the output; nothing of the parent's state
        // (buffers, exit handlers) is run on the way out.
        ::close(channel[0]);
        std::string output;
        int code = 0;
        try {
            code = work(output);
        } catch (...) {
            ::_exit(70);
        }
        std::string message(1, static_cast<char>(code & 0xFF));
        message += output;
        const char* p = message.data();
        std::size_t left = message.size();
        while (left > 0) {
            const ssize_t n = ::write(channel[1], p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ::_exit(71);
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    int fd = channel[0];
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::string message;
    bool refused = false;
    const OutputSink keep = [&](const char* data, std::size_t n) {
        message.append(data, n);
        return true;
    };
    const bool ended = waitReading(pid, fd, keep, Clock::now() + limit, refused);
    if (!ended) ::kill(pid, SIGKILL);
    const int status = reap(pid);
    if (fd >= 0) {
        if (ended) readAvailable(fd, keep);
        ::close(fd);
    }
    if (!ended) {
        result.Outcome = IsolatedResult::Kind::TimedOut;
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && !message.empty()) {
        result.Outcome = IsolatedResult::Kind::Finished;
        result.Code = static_cast<unsigned char>(message[0]);
        result.Output = message.substr(1);
    } else {
        result.Outcome = IsolatedResult::Kind::Crashed;
        result.Error = WIFSIGNALED(status) ? std::string("signal ") + std::to_string(WTERMSIG(status))
                                           : "exit status " + std::to_string(WEXITSTATUS(status));
    }
    return result;
}

void endQuietlyOnCrash() {}

bool writeStandardOutput(const char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(1, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

#else

namespace {

// One argument quoted so that the C run-time of the started program splits it back
// out unchanged: backslashes are doubled only where they come before a quote.
std::string quoteArgument(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(2 * backslashes, '\\');
    out.push_back('"');
    return out;
}

struct Handle {
    HANDLE H = nullptr;
    Handle() = default;
    explicit Handle(HANDLE h) : H(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }
    void reset() {
        if (H) CloseHandle(H);
        H = nullptr;
    }
};

// The pipe's reading end, read on a thread of its own (anonymous pipes cannot be
// waited for), into what the caller collects when the program has ended.
struct PipeReader {
    HANDLE Pipe = nullptr;
    std::string Data;
    CRITICAL_SECTION Lock;
    static unsigned __stdcall main(void* self) {
        auto* r = static_cast<PipeReader*>(self);
        char buffer[1 << 16];
        DWORD n = 0;
        while (ReadFile(r->Pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) {
            EnterCriticalSection(&r->Lock);
            r->Data.append(buffer, n);
            LeaveCriticalSection(&r->Lock);
        }
        return 0;
    }
};

}  // namespace

CommandResult runCommand(const std::vector<std::string>& argv, const OutputSink& sink, std::chrono::milliseconds limit) {
    CommandResult result;
    if (argv.empty()) {
        result.Error = "no program named";
        return result;
    }
    std::string commandLine;
    for (const std::string& a : argv) commandLine += (commandLine.empty() ? "" : " ") + quoteArgument(a);

    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        result.Error = systemErrorText(GetLastError());
        return result;
    }
    Handle reading(readEnd), writing(writeEnd);
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    Handle input(CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));
    // Everything the program starts belongs to the job, which ends with it.
    Handle job(CreateJobObjectA(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!job.H || !SetInformationJobObject(job.H, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        result.Error = systemErrorText(GetLastError());
        return result;
    }
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = input.H;
    si.hStdOutput = writeEnd;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED | CREATE_NO_WINDOW,
                        nullptr, nullptr, &si, &pi)) {
        result.Error = systemErrorText(GetLastError());
        return result;
    }
    Handle process(pi.hProcess), thread(pi.hThread);
    AssignProcessToJobObject(job.H, process.H);
    ResumeThread(thread.H);
    writing.reset();

    PipeReader reader;
    reader.Pipe = reading.H;
    InitializeCriticalSection(&reader.Lock);
    Handle readerThread(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &PipeReader::main, &reader, 0, nullptr)));
    const DWORD waited = WaitForSingleObject(process.H, static_cast<DWORD>(std::min<long long>(limit.count(), 0x7FFFFFFF)));
    const bool ended = waited == WAIT_OBJECT_0;
    TerminateJobObject(job.H, 1);
    // With the job gone the pipe ends; a program that left the job keeps it open, and
    // the read is cancelled then.
    if (readerThread.H && WaitForSingleObject(readerThread.H, 2000) != WAIT_OBJECT_0) {
        CancelSynchronousIo(readerThread.H);
        WaitForSingleObject(readerThread.H, INFINITE);
    }
    DeleteCriticalSection(&reader.Lock);
    if (!ended) {
        result.Outcome = CommandResult::Kind::TimedOut;
        return result;
    }
    DWORD code = 0;
    GetExitCodeProcess(process.H, &code);
    if (!reader.Data.empty() && !sink(reader.Data.data(), reader.Data.size())) {
        result.Outcome = CommandResult::Kind::OutputFailed;
        return result;
    }
    // Exception codes (0xC0000005 and the like) are how Windows tells a crash.
    result.Outcome = code >= 0xC0000000u ? CommandResult::Kind::Signalled : CommandResult::Kind::Exited;
    result.ExitCode = static_cast<int>(code);
    return result;
}

namespace {

// What the thread of runIsolated shares with its caller, kept alive by whichever of
// them ends last.
struct IsolatedWork {
    std::function<int(std::string&)> Work;
    int Code = 0;
    std::string Output;
    bool Threw = false;
    static unsigned __stdcall main(void* arg) {
        std::unique_ptr<std::shared_ptr<IsolatedWork>> self(static_cast<std::shared_ptr<IsolatedWork>*>(arg));
        IsolatedWork& w = **self;
        try {
            w.Code = w.Work(w.Output) & 0xFF;
        } catch (...) {
            w.Threw = true;
        }
        return 0;
    }
};

constexpr unsigned kIsolatedStack = 256u << 20;

}  // namespace

IsolatedResult runIsolated(const std::function<int(std::string& output)>& work, std::chrono::milliseconds limit) {
    IsolatedResult result;
    auto shared = std::make_shared<IsolatedWork>();
    shared->Work = work;
    auto* arg = new std::shared_ptr<IsolatedWork>(shared);
    Handle thread(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, kIsolatedStack, &IsolatedWork::main, arg,
                                                          STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr)));
    if (!thread.H) {
        delete arg;
        result.Error = std::strerror(errno);
        return result;
    }
    if (WaitForSingleObject(thread.H, static_cast<DWORD>(std::min<long long>(limit.count(), 0x7FFFFFFF))) !=
        WAIT_OBJECT_0) {
        result.Outcome = IsolatedResult::Kind::TimedOut;  // the thread goes on alone
        return result;
    }
    if (shared->Threw) {
        result.Outcome = IsolatedResult::Kind::Crashed;
        result.Error = "the work threw";
        return result;
    }
    result.Outcome = IsolatedResult::Kind::Finished;
    result.Code = shared->Code;
    result.Output = std::move(shared->Output);
    return result;
}

void endQuietlyOnCrash() { SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX); }

bool writeStandardOutput(const char* data, std::size_t n) {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!out || out == INVALID_HANDLE_VALUE) return false;
    while (n > 0) {
        const DWORD part = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(out, data, part, &written, nullptr) || written == 0) return false;
        data += written;
        n -= written;
    }
    return true;
}

#endif

bool setEnvironmentVariable(const char* name, const char* value) {
#ifdef _WIN32
    // The C run-time's environment, which getenv reads: an empty value removes the name.
    return _putenv_s(name, value ? value : "") == 0;
#else
    return (value ? setenv(name, value, 1) : unsetenv(name)) == 0;
#endif
}

}  // namespace platform
