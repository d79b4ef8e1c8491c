#pragma once
// What the engine (readers, tree, extractors) reports while it runs, as events of the
// archive's domain: report lines, debug lines, progress, status texts and messages.
// Whoever runs the engine (the window's logic, tarrock-cli, a test) implements
// ViewerEvents and decides what to show and which commands that leaves on; the engine
// never knows. A reader hands back its catalogue and its tree of keyed nodes as data.
// Every text is bytes of code page 1252.
#include <cstdint>
#include <string_view>

// How far a run has come.
struct ViewerProgress {
    // The run's coarse steps, from 0 to LastStep: the records of an HW1 load, the
    // directories of Extract all; a load that counts none stands at 0 of 1.
    int Step = 0;
    int LastStep = 1;
    // The entries the run has handled and their real sizes, of the run's totals
    // (all 0 for a run that handles no entries).
    std::int64_t EntriesDone = 0, EntriesTotal = 0;
    std::int64_t BytesDone = 0, BytesTotal = 0;

    bool operator==(const ViewerProgress&) const = default;
};

class ViewerEvents {
public:
    virtual ~ViewerEvents() = default;

    // A load begins a new report: the lines reported before it were about another run.
    virtual void reportStarted() {}
    // One line of the report (the log box's; its line end is the observer's). A line
    // may begin with a CR LF of its own, an empty line before it.
    virtual void logLine(std::string_view line) = 0;
    // One line written to the run's debug file (only while one is open and the switch
    // is on).
    virtual void debugLine(std::string_view /*line*/) {}
    // The "Debug to File" switch as it stands now; asked again before every debug line.
    virtual bool debugToFile() const { return false; }
    // The run has come this far.
    virtual void progress(const ViewerProgress& /*progress*/) {}
    // What the run is working on (a name, a path), or the archive's path when a load
    // or Extract all has come to its end.
    virtual void status(std::string_view /*text*/) {}
    // Something the user must read before the run goes on ("Invalid Archive File").
    virtual void message(std::string_view text) = 0;
    // The run is between two steps (directories of Extract all). An observer on the
    // run's thread may let its window's events run here; throwing CancelError stops
    // the run, which closes its files on the way out.
    virtual void checkpoint() {}
};
