#include <QApplication>
#include <QFile>
#include <cstdio>

#include "command_line.h"
#include "frm_big.h"
#include "icons.h"
#include "smoke_test.h"

int main(int argc, char** argv) {
    const TarrockCommandLine line = ParseTarrockCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    // Answered on the terminal, before any window (or display) is needed.
    if (const std::optional<int> status = AnswerOnTerminal(line, stdout, stderr)) return *status;
    // Qt sees the program's name alone: the arguments were read above, and an archive
    // named like one of Qt's own options ("-style") is still an archive.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarrock"));
    QApplication::setWindowIcon(QIcon(programPicture(64)));
    if (line.What == TarrockCommandLine::Ask::SmokeTest) return runSmokeTest(QFile::decodeName(line.Archive.c_str()));
    auto* window = new frmBIG;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    if (!line.Archive.empty()) window->OpenArchive(QFile::decodeName(line.Archive.c_str()));
    return app.exec();
}
