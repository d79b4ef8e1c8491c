#include "batch.h"

#include <cmath>
#include <cstdio>
#include <exception>

#include "com.h"
#include "corvane_interface.h"

namespace mirelund {

std::string fileNumberText(std::size_t index, std::size_t total) {
    return std::to_string(index + 1) + "/" + std::to_string(total);
}

std::string percentText(std::size_t done, std::size_t total) {
    double fraction = total ? static_cast<double>(done) / static_cast<double>(total) : 0.0;
    // For 1 of 8 the fraction is 0.125, so 12.5 is rounded away from zero to 13 and padded to
    // "013%".
    long long whole = std::llround(fraction * 100.0);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%03lld%%", whole);
    return buf;
}

std::string failureReason(std::int32_t status, std::int16_t result) {
    switch (status) {
    case CORVANE_E_NOT_A_CHUNK: return "not a compiled Lua script";
    case CORVANE_E_READ: return "the script could not be read";
    case CORVANE_E_WRITE: return "the decompiled source could not be written";
    case CORVANE_E_TIMEOUT: return "stopped at the time limit";
    case CORVANE_E_NO_DECOMPILER: return "no decompiler is available";
    case CORVANE_E_BAD_COMMAND: return "the command in " CORVANE_COMMAND_VARIABLE " cannot be split into words";
    case CORVANE_E_START: return "the decompiler command could not be started";
    case CORVANE_E_EMPTY_OUTPUT: return "the decompiler wrote nothing";
    case CORVANE_E_INVALIDARG: return "the decompiler refused the path";
    case CORVANE_E_FAILED:
        // The 16-bit result is looked at only under this status; the other named statuses explain
        // themselves.
        switch (result) {
        case CORVANE_RESULT_UNSUPPORTED_VERSION: return "compiled by another Lua version";
        case CORVANE_RESULT_DAMAGED_CHUNK: return "the compiled script is damaged";
        case CORVANE_RESULT_UNSUPPORTED_CODE: return "it holds code the decompiler cannot rebuild";
        case CORVANE_RESULT_COMMAND_FAILED: return "the decompiler command failed";
        default: return "the decompiler failed";
        }
    default:
        return "the decompiler failed with status " + platform::com::statusText(status) + ", result " +
               std::to_string(result);
    }
}

BatchOutcome runBatch(const std::vector<std::string>& scripts, std::unique_ptr<ScriptDecompiler>& decompiler,
                      const DecompilerFactory& create, BatchPorts& ports) {
    BatchOutcome outcome;
    // If create throws, the assignment never happens: the caller's pointer stays empty and a later
    // batch tries again.
    if (!scripts.empty() && !decompiler) decompiler = create();
    outcome.BatchTotal = static_cast<std::int32_t>(scripts.size());
    for (std::size_t i = 0; i < scripts.size() && !ports.stopRequested(); ++i) {
        const std::string& fileName = scripts[i];
        // The percentage counts the script about to run, so the last one is shown at "100%" while
        // it is still being worked on.
        ports.showScript(fileName, fileNumberText(i, scripts.size()), percentText(i + 1, scripts.size()));
        // Declared inside the loop, so that a call which sets no result cannot report the code of
        // the script before it.
        std::int16_t result = 0;
        try {
            std::int32_t status = decompiler->DecompileScript(fileName, -1, 0, result);
            if (status < 0) outcome.Failures.push_back({fileName, failureReason(status, result)});
        } catch (const std::exception& e) {
            outcome.Failures.push_back({fileName, e.what()});
        } catch (...) {
            outcome.Failures.push_back({fileName, "the decompiler failed"});
        }
        // Reached after failures too, so the bar advances for each script tried: three scripts
        // give 0, 1 and 2.
        ports.setProgressValue(static_cast<int>(i));
    }
    return outcome;
}

}  // namespace mirelund
