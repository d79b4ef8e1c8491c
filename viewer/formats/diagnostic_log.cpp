#include "diagnostic_log.h"

DiagnosticLog::~DiagnosticLog() {
    // What a run that stopped early wrote is kept: it shows how far the run got.
    if (!file_) return;
    try {
        file_->close();
    } catch (const platform::IoError&) {
    }
}

void DiagnosticLog::sText(std::string_view sText) { ports_.appendLog(sText); }

void DiagnosticLog::dText(std::string_view sText) {
    if (file_ && ports_.debugToFile()) file_->writeLine(sText);
}

void DiagnosticLog::startDebugFile(const std::string& archivePath, std::string_view suffix) {
    endDebugFile();
    file_ = std::make_unique<platform::OutputFile>(archivePath + std::string(suffix));
}

void DiagnosticLog::endDebugFile() {
    if (!file_) return;
    auto file = std::move(file_);
    file->close();
}

void DiagnosticLog::startLoad(const std::string& archivePath) {
    if (ports_.debugToFile()) startDebugFile(archivePath, kLoadDebugSuffix);
    ports_.clearLog();
    ports_.tree().clear();
    ports_.setProgressRange(0, 1);
    ports_.setProgressValue(0);
}
