/*
 * Starts a program as a child process with its output and error streams going to two files in a
 * temporary directory, waits for it to end, then reads both files into a ProgramRun. With files in
 * place of pipes the child cannot block on a full pipe while the parent waits. One branch builds a
 * single quoted command line for CreateProcessA, the other forks and passes an argument array to
 * execv. A failed CreateProcessA or execv gives status 127.
 */
#include "run_program.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>

#include "temp_dir.h"

std::string printedLines(const std::string& text) {
#ifdef _WIN32
    std::string out;
    // Only a CR directly before an LF is dropped: CR CR LF comes out as CR LF, because the first
    // CR is followed by another CR.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out.push_back(text[i]);
    return out;
#else
    return text;
#endif
}

#ifdef _WIN32
namespace {

// A path the build handed over: under Wine the build's paths are Unix paths, which
// Wine's own kernel32 export turns into DOS paths; anything else is returned as it is.
std::string programPath(const std::string& path) {
    if (path.empty() || path[0] != '/') return path;
    using ToDos = WCHAR*(CDECL*)(const char*);
    auto toDos = reinterpret_cast<ToDos>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
    if (!toDos) return path;
    WCHAR* wide = toDos(path.c_str());
    if (!wide) return path;
    // With an input length of -1 the size includes the final NUL, so the string is made one
    // shorter; the second call writes that NUL over the string's own terminator.
    int n = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, wide, -1, out.data(), n, nullptr, nullptr);
    HeapFree(GetProcessHeap(), 0, wide);
    return out;
}

// One argument quoted so that the C run-time of the started program splits it back
// out unchanged: backslashes are doubled only where they come before a quote.
std::string quoteArgument(const std::string& arg) {
    // An empty argument needs its quotes, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Before a quote, n backslashes become 2n + 1: one backslash and a quote turn into three
        // backslashes and the quote. Before other characters the count stays as it was.
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        out.push_back(c);
    }
    // Backslashes at the end now stand before the closing quote, so they are doubled too.
    out.append(2 * backslashes, '\\');
    out.push_back('"');
    return out;
}

HANDLE inheritableFile(const std::string& path, DWORD access, DWORD disposition) {
    // The TRUE makes the handle inheritable; the child gets it only together with the TRUE passed
    // to CreateProcessA.
    SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd) {
    TempDir capture;
    const std::string outPath = capture.file("out"), errPath = capture.file("err");
    ProgramRun run;
    const std::string exe = programPath(program);
    std::string commandLine = quoteArgument(exe);
    for (const std::string& a : args) commandLine += " " + quoteArgument(a);
    HANDLE in = inheritableFile("NUL", GENERIC_READ, OPEN_EXISTING);
    HANDLE out = inheritableFile(outPath, GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE err = inheritableFile(errPath, GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOA si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi{};
    if (CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       cwd.empty() ? nullptr : cwd.c_str(), &si, &pi)) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD status = 0;
        if (GetExitCodeProcess(pi.hProcess, &status)) run.Status = static_cast<int>(status);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    } else {
        run.Status = 127;
    }
    for (HANDLE h : {in, out, err})
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    run.Out = readFileBytes(outPath);
    run.Err = readFileBytes(errPath);
    return run;
}
#else
extern char** environ;

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd) {
    TempDir capture;
    const std::string outPath = capture.file("out"), errPath = capture.file("err");
    ProgramRun run;
    pid_t pid = fork();
    if (pid == 0) {
        // Runs in the child alone. A relative program path is looked up from cwd, because execv
        // comes after this.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
        int in = open("/dev/null", O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied
        // from the parent.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code and gives -1.
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Out = readFileBytes(outPath);
    run.Err = readFileBytes(errPath);
    return run;
}
#endif
