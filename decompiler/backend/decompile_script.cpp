#include "decompile_script.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>

#include "chunk_header.h"
#include "command_words.h"
#include "corvane.h"
#include "corvane_interface.h"
#include "native_child.h"
#include "native_engine.h"
#include "platform/errors.h"
#include "platform/output_file.h"
#include "platform/subprocess.h"

namespace corvane {
namespace {

// Uses the same blanks as splitCommandWords, so a command variable of blanks alone counts as not
// set.
bool isBlankText(const char* s) {
    for (; *s; ++s)
        if (*s != ' ' && *s != '\t' && *s != '\n') return false;
    return true;
}

// The 16-bit result of a command run's status.
std::int16_t commandResult(std::int32_t status) {
    // Bad text, a failed start, a failing exit and empty output all fall to the default and share
    // result 8; the status still tells them apart.
    switch (status) {
    case CORVANE_S_OK: return CORVANE_RESULT_OK;
    case CORVANE_E_TIMEOUT: return CORVANE_RESULT_TIMED_OUT;
    case CORVANE_E_WRITE: return CORVANE_RESULT_IO_ERROR;
    default: return CORVANE_RESULT_COMMAND_FAILED;
    }
}

std::int32_t throughCommand(const char* commandText, const std::string& path, const std::string& target) {
    auto words = splitCommandWords(commandText);
    // Text can pass isBlankText and still hold no word: a lone backslash-new line pair, for
    // example.
    if (!words || words->empty()) return CORVANE_E_BAD_COMMAND;
    // A relative path that begins with "-" would read as an option: "./" keeps it a path.
    words->push_back(path[0] == '-' ? "./" + path : path);
    // Opened before the command starts, so a target that cannot be written costs no run.
    std::optional<platform::OutputFile> out;
    try {
        out.emplace(target);
    } catch (const platform::IoError&) {
        return CORVANE_E_WRITE;
    }
    // Turns a write exception into false, which comes back from runCommand as OutputFailed.
    const platform::OutputSink sink = [&](const char* data, std::size_t n) {
        try {
            out->write(data, n);
            return true;
        } catch (const platform::IoError&) {
            return false;
        }
    };
    const platform::CommandResult run = platform::runCommand(*words, sink, std::chrono::seconds(timeLimitSeconds()));
    switch (run.Outcome) {
    case platform::CommandResult::Kind::StartFailed: return CORVANE_E_START;
    case platform::CommandResult::Kind::TimedOut: return CORVANE_E_TIMEOUT;
    case platform::CommandResult::Kind::OutputFailed: return CORVANE_E_WRITE;
    case platform::CommandResult::Kind::Signalled: return CORVANE_E_FAILED;
    case platform::CommandResult::Kind::Exited:
        if (run.ExitCode != 0) return CORVANE_E_FAILED;
        break;
    }
    // Checked before close(), so a command that exits with 0 but prints nothing is reported as a
    // failure. close() is reached on success alone.
    if (out->size() == 0) return CORVANE_E_EMPTY_OUTPUT;
    try {
        out->close();
    } catch (const platform::IoError&) {
        return CORVANE_E_WRITE;
    }
    return CORVANE_S_OK;
}

// Sets *result on every path that returns, unlike throughCommand, whose status the caller
// translates. With a child program the child reads the script itself; otherwise the bytes are read
// here first.
std::int32_t throughNative(const std::string& path, const std::string& target, std::int16_t* result) {
    // Apart from the caller and within the time limit, as a command would be: a chunk
    // that crashes the decompiler or keeps it busy costs that one script. The program
    // childProgram() names runs it where there is one; a forked child or a thread
    // (runIsolated) otherwise.
    const std::chrono::seconds limit(timeLimitSeconds());
    const std::string child = childProgram();
    platform::IsolatedResult run;
    if (!child.empty()) {
        run = decompileInChild(child, path, limit);
    } else {
        std::shared_ptr<const std::string> bytes;
        try {
            bytes = std::make_shared<const std::string>(readWholeFile(path));
        } catch (const platform::IoError&) {
            *result = CORVANE_RESULT_IO_ERROR;
            return CORVANE_E_READ;
        } catch (const std::bad_alloc&) {
            *result = CORVANE_RESULT_IO_ERROR;
            return CORVANE_E_READ;
        }
        // The lambda holds its own share of the bytes, so they live as long as the work does, even
        // if this function has already returned.
        run = platform::runIsolated([bytes](std::string& source) { return nativeDecompile(*bytes, source); }, limit);
    }
    switch (run.Outcome) {
    case platform::IsolatedResult::Kind::StartFailed:
        *result = CORVANE_RESULT_INTERNAL_ERROR;
        return CORVANE_E_START;
    case platform::IsolatedResult::Kind::TimedOut:
        *result = CORVANE_RESULT_TIMED_OUT;
        return CORVANE_E_TIMEOUT;
    case platform::IsolatedResult::Kind::Crashed:
        *result = CORVANE_RESULT_INTERNAL_ERROR;
        return CORVANE_E_FAILED;
    case platform::IsolatedResult::Kind::Finished:
        break;
    }
    *result = static_cast<std::int16_t>(run.Code);
    // Codes without a status of their own, such as 3 for a damaged chunk, return CORVANE_E_FAILED
    // while *result keeps the exact kind.
    switch (*result) {
    case CORVANE_RESULT_OK: break;
    case CORVANE_RESULT_NOT_A_CHUNK: return CORVANE_E_NOT_A_CHUNK;
    case CORVANE_RESULT_IO_ERROR: return CORVANE_E_READ;
    default: return CORVANE_E_FAILED;
    }
    // Comes before the write, so an empty source never replaces an earlier output.
    if (run.Output.empty()) {
        *result = CORVANE_RESULT_INTERNAL_ERROR;
        return CORVANE_E_EMPTY_OUTPUT;
    }
    try {
        platform::writeFileReplacing(target, run.Output.data(), run.Output.size());
    } catch (const platform::IoError&) {
        *result = CORVANE_RESULT_IO_ERROR;
        return CORVANE_E_WRITE;
    }
    return CORVANE_S_OK;
}

}  // namespace

int timeLimitSeconds() {
    const char* text = std::getenv(CORVANE_TIME_LIMIT_VARIABLE);
    if (text && *text) {
        char* end = nullptr;
        long v = std::strtol(text, &end, 10);
        // The whole text must be a number from 1 to 86400 (one day): "90" gives 90, while "90s",
        // "0" and "86401" give the default. A number too large for long is clamped by strtol and
        // fails the upper bound.
        if (end && *end == '\0' && v > 0 && v <= 24 * 3600) return static_cast<int>(v);
    }
    return CORVANE_DEFAULT_TIME_LIMIT;
}

std::int32_t decompileScript(const char* path, std::int16_t* result) {
    // An empty path is refused like a null one, and *result is left untouched in all these cases.
    if (!path || !result || !*path) return CORVANE_E_INVALIDARG;
    *result = CORVANE_RESULT_OK;
    try {
        // Checked ahead of the choice below, so a command is not started for a file that lacks the
        // chunk header.
        ChunkHeader header = readChunkHeader(path);
        if (header.Kind == ChunkKind::Unreadable) {
            *result = CORVANE_RESULT_IO_ERROR;
            return CORVANE_E_READ;
        }
        if (header.Kind == ChunkKind::NotAChunk) {
            *result = CORVANE_RESULT_NOT_A_CHUNK;
            return CORVANE_E_NOT_A_CHUNK;
        }

        std::string script(path);
        std::string target = script + ".lua";
        const char* command = std::getenv(CORVANE_COMMAND_VARIABLE);
        if (command && !isBlankText(command)) {
            const std::int32_t status = throughCommand(command, script, target);
            *result = commandResult(status);
            return status;
        }
        if (nativeDecompilerAvailable()) return throughNative(script, target, result);
        *result = CORVANE_RESULT_NO_DECOMPILER;
        return CORVANE_E_NO_DECOMPILER;
    } catch (...) {
        *result = CORVANE_RESULT_INTERNAL_ERROR;
        return CORVANE_E_FAILED;  // out of memory and the like: never across the C boundary
    }
}

}  // namespace corvane
