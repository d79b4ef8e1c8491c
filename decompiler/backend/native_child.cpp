#include "native_child.h"

#include <mutex>
#include <new>

#include "corvane.h"
#include "corvane_interface.h"
#include "native_engine.h"
#include "platform/com.h"
#include "platform/errors.h"
#include "platform/fs.h"

namespace corvane {
namespace {

std::mutex chosenLock;
std::string chosenProgram;  // guarded by chosenLock

}  // namespace

int answerAsChild(const std::string& path) {
    platform::endQuietlyOnCrash();
    std::string bytes;
    try {
        bytes = readWholeFile(path);
    } catch (const platform::IoError&) {
        // Gives 64 + 4 = 68, which the library reads back as result 4.
        return kChildFinished + CORVANE_RESULT_IO_ERROR;
    } catch (const std::bad_alloc&) {
        return kChildFinished + CORVANE_RESULT_IO_ERROR;
    }
    std::string source;
    int code = nativeDecompile(bytes, source);
    // A code outside 0 to 63 would leave the range of finished statuses and be taken for a crash.
    if (code < 0 || code >= kChildFinished) code = CORVANE_RESULT_INTERNAL_ERROR;
    if (code == CORVANE_RESULT_OK && !platform::writeStandardOutput(source.data(), source.size()))
        code = CORVANE_RESULT_IO_ERROR;
    return kChildFinished + code;
}

platform::IsolatedResult decompileInChild(const std::string& program, const std::string& path,
                                          std::chrono::milliseconds limit) {
    platform::IsolatedResult result;
    // Accepts everything and keeps it in memory; whether it counts is decided by how the program
    // ends.
    const platform::OutputSink keep = [&](const char* data, std::size_t n) {
        result.Output.append(data, n);
        return true;
    };
    const platform::CommandResult run = platform::runCommand({program, kChildCommand, path}, keep, limit);
    switch (run.Outcome) {
    case platform::CommandResult::Kind::StartFailed:
        result.Outcome = platform::IsolatedResult::Kind::StartFailed;
        result.Error = run.Error;
        break;
    case platform::CommandResult::Kind::TimedOut: result.Outcome = platform::IsolatedResult::Kind::TimedOut; break;
    case platform::CommandResult::Kind::Exited:
        // Exit status 69 means finished with code 5; status 1 is below the range and falls through
        // to Crashed. Returning here keeps the output, while the other outcomes reach the clear()
        // below, so partial source is never handed on.
        if (run.ExitCode >= kChildFinished && run.ExitCode < 2 * kChildFinished) {
            result.Outcome = platform::IsolatedResult::Kind::Finished;
            result.Code = run.ExitCode - kChildFinished;
            return result;
        }
        [[fallthrough]];
    case platform::CommandResult::Kind::Signalled:
    case platform::CommandResult::Kind::OutputFailed:
        result.Outcome = platform::IsolatedResult::Kind::Crashed;
        result.Error = run.Outcome == platform::CommandResult::Kind::Exited
                           ? "exit status " + std::to_string(run.ExitCode)
                           : "ended abnormally (status " + std::to_string(static_cast<unsigned>(run.ExitCode)) + ")";
        break;
    }
    result.Output.clear();
    return result;
}

std::string childProgram() {
    std::string program;
    {
        // The lock covers just the copy; the file checks below work on the local string.
        std::lock_guard<std::mutex> hold(chosenLock);
        program = chosenProgram;
    }
    // Where a crash would not be contained, the decompiler beside the library runs it.
    if (program.empty() && !platform::kIsolationContainsCrashes) {
        const std::string folder = platform::com::moduleDirectory();
        if (!folder.empty()) program = folder + platform::kPathSeparator + "corvane" + platform::kProgramSuffix;
    }
    // Looked up at each call. A missing file gives "", even for a program set by useChildProgram,
    // and the caller then uses runIsolated.
    return !program.empty() && platform::fileExists(program) ? program : std::string();
}

void useChildProgram(const std::string& program) {
    std::lock_guard<std::mutex> hold(chosenLock);
    chosenProgram = program;
}

}  // namespace corvane
