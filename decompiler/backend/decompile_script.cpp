#include "decompile_script.h"

#include <chrono>
#include <cstdlib>

#include "chunk_header.h"
#include "command_words.h"
#include "corvane_interface.h"
#include "native_engine.h"
#include "run_command.h"
#include "script_output.h"

namespace corvane {
namespace {

bool isBlankText(const char* s) {
    for (; *s; ++s)
        if (*s != ' ' && *s != '\t' && *s != '\n') return false;
    return true;
}

// The 16-bit result of a command run's status.
std::int16_t commandResult(std::int32_t status) {
    switch (status) {
    case CORVANE_S_OK: return CORVANE_RESULT_OK;
    case CORVANE_E_TIMEOUT: return CORVANE_RESULT_TIMED_OUT;
    case CORVANE_E_WRITE: return CORVANE_RESULT_IO_ERROR;
    default: return CORVANE_RESULT_COMMAND_FAILED;
    }
}

std::int32_t throughCommand(const char* commandText, const std::string& path, const std::string& target) {
    auto words = splitCommandWords(commandText);
    if (!words || words->empty()) return CORVANE_E_BAD_COMMAND;
    // A relative path that begins with "-" would read as an option: "./" keeps it a path.
    words->push_back(path[0] == '-' ? "./" + path : path);
    ScriptOutput out(target);
    if (!out.ok()) return CORVANE_E_WRITE;
    RunResult run = runCommand(*words, out.fd(), std::chrono::seconds(timeLimitSeconds()));
    switch (run.Outcome) {
    case RunResult::Outcome::StartFailed:
        return CORVANE_E_START;
    case RunResult::Outcome::TimedOut:
        return CORVANE_E_TIMEOUT;
    case RunResult::Outcome::Signalled:
        return CORVANE_E_FAILED;
    case RunResult::Outcome::Exited:
        if (run.ExitCode != 0) return CORVANE_E_FAILED;
        break;
    }
    std::int64_t size = out.size();
    if (size < 0) return CORVANE_E_WRITE;
    if (size == 0) return CORVANE_E_EMPTY_OUTPUT;
    return out.commit() ? CORVANE_S_OK : CORVANE_E_WRITE;
}

std::int32_t throughNative(const std::string& path, const std::string& target, std::int16_t* result) {
    std::string source, error;
    *result = static_cast<std::int16_t>(nativeDecompile(path, source, error));
    switch (*result) {
    case CORVANE_RESULT_OK: break;
    case CORVANE_RESULT_NOT_A_CHUNK: return CORVANE_E_NOT_A_CHUNK;
    case CORVANE_RESULT_IO_ERROR: return CORVANE_E_READ;
    default: return CORVANE_E_FAILED;
    }
    if (source.empty()) {
        *result = CORVANE_RESULT_INTERNAL_ERROR;
        return CORVANE_E_EMPTY_OUTPUT;
    }
    ScriptOutput out(target);
    if (!out.ok() || !out.write(source) || !out.commit()) {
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
        if (end && *end == '\0' && v > 0 && v <= 24 * 3600) return static_cast<int>(v);
    }
    return CORVANE_DEFAULT_TIME_LIMIT;
}

std::int32_t decompileScript(const char* path, std::int16_t* result) {
    if (!path || !result || !*path) return CORVANE_E_INVALIDARG;
    *result = CORVANE_RESULT_OK;
    try {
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
