#include "batch.h"

#include <cmath>
#include <cstdio>

namespace mirelund {

std::string fileNumberText(std::size_t index, std::size_t total) {
    return std::to_string(index + 1) + "/" + std::to_string(total);
}

std::string percentText(std::size_t done, std::size_t total) {
    double fraction = total ? static_cast<double>(done) / static_cast<double>(total) : 0.0;
    long long whole = std::llround(fraction * 100.0);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%03lld%%", whole);
    return buf;
}

std::string finishedText(const BatchOutcome& outcome) {
    std::string text = "Finished decompiling " + std::to_string(outcome.BatchTotal) + " script files.";
    if (outcome.Failed > 0)
        text += "\n" + std::to_string(outcome.Failed) + " script files could not be decompiled.";
    return text;
}

BatchOutcome runBatch(const std::vector<std::string>& scripts, std::unique_ptr<ScriptDecompiler>& decompiler,
                      const DecompilerFactory& create, BatchPorts& ports) {
    BatchOutcome outcome;
    if (!scripts.empty() && !decompiler) decompiler = create();
    outcome.BatchTotal = static_cast<std::int32_t>(scripts.size());
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        const std::string& fileName = scripts[i];
        ports.showScript(fileName, fileNumberText(i, scripts.size()), percentText(i + 1, scripts.size()));
        std::int16_t result = 0;  // kept, never read
        std::int32_t status = decompiler->DecompileScript(fileName, -1, 0, result);
        if (status < 0) ++outcome.Failed;
        ports.setProgressValue(static_cast<int>(i));
    }
    return outcome;
}

}  // namespace mirelund
