#pragma once
// The viewer's two report channels for one run: sText, one line to the log box, and
// dText, one line to the run's debug file while "Debug to File" is on.
#include <memory>
#include <string>
#include <string_view>

#include "fs.h"
#include "keyed_tree.h"
#include "viewer_events.h"

// Suffixes of the debug files next to the archive.
inline constexpr std::string_view kLoadDebugSuffix = ".debug.txt";
inline constexpr std::string_view kExtractDebugSuffix = ".debug.extract.txt";

class DiagnosticLog {
public:
    explicit DiagnosticLog(ViewerEvents& events) : events_(events) {}
    // Closes the debug file this run opened, if any, with what was written so far,
    // ignoring a failed final write.
    ~DiagnosticLog();
    DiagnosticLog(const DiagnosticLog&) = delete;
    DiagnosticLog& operator=(const DiagnosticLog&) = delete;

    // One line of the report (the log box).
    void sText(std::string_view sText);
    // One line to the debug file when the switch is on and this run opened one; the
    // observer is told of every line written.
    void dText(std::string_view sText);
    // True when dText would write: worth building a costly line for.
    bool debugActive() const { return file_ && events_.debugToFile(); }

    // Debug file start: a new archivePath + suffix, written through a temporary file
    // that replaces any earlier one when the file ends. Throws IoError when it cannot
    // be created.
    void startDebugFile(const std::string& archivePath, std::string_view suffix);
    // Debug file end: closes the file this run opened and puts it in place. Throws
    // IoError when its last bytes cannot be written.
    void endDebugFile();

    ViewerEvents& events() { return events_; }

    // The common start of a catalogue load: the load's debug file when the switch is
    // on, then a new report, an empty tree and the progress at 0 of 1. Throws IoError
    // when the debug file cannot be replaced.
    void startLoad(const std::string& archivePath, platform::KeyedTree& tree);

private:
    ViewerEvents& events_;
    std::unique_ptr<platform::OutputFile> file_;
};
