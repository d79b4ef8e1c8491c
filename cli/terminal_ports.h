#pragma once
// ViewerPorts for a terminal: log-box lines go to standard output with LF endings,
// message boxes to standard error; the tree is kept for the commands that print it;
// a progress bar is drawn on standard error when it is a terminal.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "viewer_ports.h"

class TerminalPorts : public ViewerPorts {
public:
    bool DebugToFile = false;
    bool PrintLog = true;   // false: log lines are dropped (tree, list)
    int MessagesShown = 0;  // message boxes the engine asked for
    std::function<void(int)> OnProgress;  // the progress bar's value, as the engine sets it

    void clearLog() override {}
    void appendLog(std::string_view line) override;
    bool debugToFile() const override { return DebugToFile; }
    platform::KeyedTree& tree() override { return tree_; }
    void setProgressRange(int, int) override {}
    void setProgressValue(int value) override;
    void setStatusText(std::string_view) override {}
    void setSaveButtonsEnabled(bool) override {}
    void showMessage(std::string_view text) override;
    void yield() override {}

private:
    platform::KeyedTree tree_;
};

// A one-line progress bar on standard error, drawn only when it is a terminal and at
// most ten times a second; finish() ends the line.
class ProgressLine {
public:
    ProgressLine();
    void update(long long entriesDone, long long entriesTotal, long long bytesDone, long long bytesTotal);
    void finish();

private:
    bool active_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_, last_;
};

// A code page 1252 text as the terminal shows it (UTF-8 off Windows).
std::string forTerminal(std::string_view ansi);
