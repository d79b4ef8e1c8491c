#include "diagnostic_log.h"

DiagnosticLog::~DiagnosticLog() = default;

void DiagnosticLog::sText(std::string_view sText) { events_.logLine(sText); }

void DiagnosticLog::dText(std::string_view sText) {
    if (!file_ || !events_.debugToFile()) return;
    file_->writeLine(sText);
    events_.debugLine(sText);
}

void DiagnosticLog::startDebugFile(const std::string& archivePath, std::string_view suffix) {
    endDebugFile();
    std::string name = archivePath + std::string(suffix);
    platform::deleteFileIfExists(name);
    file_ = std::make_unique<platform::OutputFile>(name);
}

void DiagnosticLog::endDebugFile() {
    if (!file_) return;
    auto file = std::move(file_);
    file->close();
}

void DiagnosticLog::startLoad(const std::string& archivePath, platform::KeyedTree& tree) {
    if (events_.debugToFile()) startDebugFile(archivePath, kLoadDebugSuffix);
    events_.reportStarted();
    tree.clear();
    events_.progress(ViewerProgress{});
}
