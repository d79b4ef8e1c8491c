#pragma once
// ViewerEvents that record what the engine reports, for tests, beside the tree a test
// hands to a reader.
#include <functional>
#include <string>
#include <vector>

#include "keyed_tree.h"
#include "viewer_events.h"

class RecordingEvents : public ViewerEvents {
public:
    std::vector<std::string> Log;  // the report since the last load began
    std::vector<std::string> DebugLines;
    bool DebugToFile = false;
    ViewerProgress Progress;  // the latest
    std::vector<std::pair<int, std::int64_t>> ProgressSteps;  // every step with its entries done
    std::string StatusText;   // the latest
    std::vector<std::string> Messages;
    int Checkpoints = 0;
    std::function<void()> OnCheckpoint;  // e.g. to flip the debug switch mid-run

    platform::KeyedTree Tree;  // for the readers to fill

    void reportStarted() override { Log.clear(); }
    void logLine(std::string_view line) override { Log.emplace_back(line); }
    void debugLine(std::string_view line) override { DebugLines.emplace_back(line); }
    bool debugToFile() const override { return DebugToFile; }
    void progress(const ViewerProgress& p) override {
        Progress = p;
        ProgressSteps.emplace_back(p.Step, p.EntriesDone);
    }
    void status(std::string_view text) override { StatusText = text; }
    void message(std::string_view text) override { Messages.emplace_back(text); }
    void checkpoint() override {
        ++Checkpoints;
        if (OnCheckpoint) OnCheckpoint();
    }

    // The tree as "key|parent key|text" lines in node-index order.
    std::vector<std::string> treeLines() const;
};
