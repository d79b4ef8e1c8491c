#include "diagnostic_log.h"

DiagnosticLog::~DiagnosticLog() = default;

void DiagnosticLog::sText(std::string_view sText) { ports_.appendLog(sText); }

void DiagnosticLog::dText(std::string_view sText) {
    if (file_ && ports_.debugToFile()) file_->writeLine(sText);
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

void DiagnosticLog::startLoad(const std::string& archivePath) {
    if (ports_.debugToFile()) startDebugFile(archivePath, kLoadDebugSuffix);
    ports_.clearLog();
    ports_.tree().clear();
    ports_.setProgressRange(0, 1);
    ports_.setProgressValue(0);
}
