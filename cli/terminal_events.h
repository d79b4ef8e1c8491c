#pragma once
// ViewerEvents for a terminal: report lines go to standard output with LF endings,
// messages to standard error; progress goes to whoever asks for it (a progress bar
// drawn on standard error when it is a terminal).
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "viewer_events.h"

class ProgressLine;

class TerminalEvents : public ViewerEvents {
public:
    ProgressLine* Bar = nullptr;  // taken off the screen while a report line is printed
    bool DebugToFile = false;
    bool PrintLog = true;   // false: report lines are dropped (tree, list)
    bool PrintMessages = true;  // false: messages are counted, not printed
    int MessagesShown = 0;      // messages the engine reported
    std::function<void(const ViewerProgress&)> OnProgress;

    void logLine(std::string_view line) override;
    bool debugToFile() const override { return DebugToFile; }
    void progress(const ViewerProgress& p) override {
        if (OnProgress) OnProgress(p);
    }
    void message(std::string_view text) override;
};

// A one-line progress bar on standard error, drawn only when it is a terminal and at
// most ten times a second; finish() ends the line. Lines printed while it is drawn go
// between hide() and show(), so that none is appended to the bar.
class ProgressLine {
public:
    ProgressLine();
    void update(long long entriesDone, long long entriesTotal, long long bytesDone, long long bytesTotal);
    void hide();
    void show();
    void finish();

private:
    bool active_;
    bool started_ = false;
    bool drawn_ = false;
    std::string text_;  // the bar as last drawn
    std::chrono::steady_clock::time_point start_, last_;
};

// A code page 1252 text as the terminal shows it (UTF-8 off Windows), its control
// characters escaped ("\x1b"): names never reach the terminal raw.
std::string forTerminal(std::string_view ansi);
// The same for report lines and messages, whose CR LF pairs are line breaks.
std::string linesForTerminal(std::string_view ansi);
