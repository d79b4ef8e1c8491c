/*
 * Each override stores its argument in a public field, so a test can let the engine run without a
 * window and then read back what it showed. Progress, status and the save buttons keep their
 * latest value, while log lines, messages and the yield count build up. Clearing the log leaves
 * the messages alone.
 */
#pragma once
// ViewerPorts that record what the engine shows, for tests.
#include <functional>
#include <string>
#include <vector>

#include "viewer_ports.h"

class RecordingPorts : public ViewerPorts {
public:
    std::vector<std::string> Log;
    bool DebugToFile = false;
    platform::KeyedTree Tree;
    int ProgressMin = 0, ProgressMax = 100, ProgressValue = 0;
    std::string StatusText;
    bool SaveButtonsEnabled = true;
    std::vector<std::string> Messages;
    int Yields = 0;
    std::function<void()> OnYield;  // e.g. to flip the debug switch mid-run

    void clearLog() override { Log.clear(); }
    void appendLog(std::string_view line) override { Log.emplace_back(line); }
    bool debugToFile() const override { return DebugToFile; }
    platform::KeyedTree& tree() override { return Tree; }
    void setProgressRange(int minimum, int maximum) override { ProgressMin = minimum; ProgressMax = maximum; }
    void setProgressValue(int value) override { ProgressValue = value; }
    void setStatusText(std::string_view text) override { StatusText = text; }
    void setSaveButtonsEnabled(bool enabled) override { SaveButtonsEnabled = enabled; }
    void showMessage(std::string_view text) override { Messages.emplace_back(text); }
    void yield() override {
        // Counted before the hook runs, so OnYield already sees the current yield included: 1
        // during the first one.
        ++Yields;
        if (OnYield) OnYield();
    }

    // The tree as "key|parent key|text" lines in node-index order.
    std::vector<std::string> treeLines() const;
};
