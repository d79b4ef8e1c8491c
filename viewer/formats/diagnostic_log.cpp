/*
 * Routes report lines to the events object and debug lines to an optional file. Holding file_
 * marks a debug file as open, and dText also needs the switch to be on.
 */
#include "diagnostic_log.h"

DiagnosticLog::~DiagnosticLog() {
    // What a run that stopped early wrote is kept: it shows how far the run got.
    if (!file_) return;
    try {
        file_->close();
    } catch (const platform::IoError&) {
    }
}

void DiagnosticLog::sText(std::string_view sText) { events_.logLine(sText); }

void DiagnosticLog::dText(std::string_view sText) {
    if (!file_ || !events_.debugToFile()) return;
    file_->writeLine(sText);
    events_.debugLine(sText);
}

void DiagnosticLog::startDebugFile(const std::string& archivePath, std::string_view suffix) {
    endDebugFile();
    file_ = std::make_unique<platform::OutputFile>(archivePath + std::string(suffix));
}

void DiagnosticLog::endDebugFile() {
    if (!file_) return;
    // Ownership leaves file_ first, so it is empty even when close throws and the destructor won't
    // close again.
    auto file = std::move(file_);
    file->close();
}

void DiagnosticLog::startLoad(const std::string& archivePath, platform::KeyedTree& tree) {
    // Comes first, so a failure here leaves the tree uncleared.
    if (events_.debugToFile()) startDebugFile(archivePath, kLoadDebugSuffix);
    events_.reportStarted();
    tree.clear();
    events_.progress(ViewerProgress{});
}
