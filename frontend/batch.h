#pragma once
// The batch behind the Decompile button, as a plain function: every listed script,
// in list order, handed to the one decompiler object, with the progress texts the
// window shows after each.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mirelund {

// The decompiler object as the batch calls it.
class ScriptDecompiler {
public:
    virtual ~ScriptDecompiler() = default;
    // Decompiles one script (its full path as listed); a negative status is a failure.
    virtual std::int32_t DecompileScript(const std::string& path, std::int32_t flag1, std::int32_t flag2,
                                         std::int16_t& result) = 0;
};

// Makes the decompiler object; throws (platform::com::ComError) when it cannot.
using DecompilerFactory = std::function<std::unique_ptr<ScriptDecompiler>()>;

// What the batch shows while it runs.
class BatchPorts {
public:
    virtual ~BatchPorts() = default;
    // The script about to be handed over: its path, "3/40" and "033%". Shown at once.
    virtual void showScript(const std::string& fileName, const std::string& fileNumber,
                            const std::string& percent) = 0;
    // The progress bar's value after script i (0-based) returned.
    virtual void setProgressValue(int value) = 0;
    // Asked before each script: true ends the batch there (the program is ending).
    virtual bool stopRequested() { return false; }
};

// A script the decompiler could not decompile, and why (see failureReason).
struct ScriptFailure {
    std::string Script;  // its full path, as handed over
    std::string Reason;
    bool operator==(const ScriptFailure&) const = default;
};

struct BatchOutcome {
    std::int32_t BatchTotal = 0;         // scripts in the batch
    std::vector<ScriptFailure> Failures;  // of them, those that failed, in batch order
};

// Runs the batch over scripts. decompiler is the window's one object: created through
// create just before the first script when it is still empty (an empty list creates
// nothing), then reused. A call that returns a failing (negative) status, or throws,
// is a failure and the batch goes on. Throws what create throws, before any script is
// shown.
BatchOutcome runBatch(const std::vector<std::string>& scripts, std::unique_ptr<ScriptDecompiler>& decompiler,
                      const DecompilerFactory& create, BatchPorts& ports);

// "3/40" for the script at 0-based index 2 of 40.
std::string fileNumberText(std::size_t index, std::size_t total);
// done of total as a whole percentage of at least three digits: "033%" for 1 of 3,
// "100%" for 3 of 3; a half rounds up ("013%" for 1 of 8). "000%" when total is 0.
std::string percentText(std::size_t done, std::size_t total);
// Why a call failed, from its status and 16-bit result (the decompiler library's codes,
// corvane_interface.h): "not a compiled Lua script", "stopped at the time limit", ...
// A code the library does not define is named by its number.
std::string failureReason(std::int32_t status, std::int16_t result);

}  // namespace mirelund
