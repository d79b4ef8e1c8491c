#include <QApplication>
#include <QFile>
#include <cstdio>

#include "command_line.h"
#include "frm_big.h"
#include "icons.h"
#include "smoke_test.h"
#include "version.h"

int main(int argc, char** argv) {
    const TarrockCommandLine line = ParseTarrockCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    // Answered on the terminal, before any window (or display) is needed.
    switch (line.What) {
    case TarrockCommandLine::Ask::Help: std::fputs(TarrockUsage(), stdout); return 0;
    case TarrockCommandLine::Ask::Wrong: std::fputs(TarrockUsage(), stderr); return 2;
    case TarrockCommandLine::Ask::Version: {
        const platform::ProgramVersion v = platform::programVersion();
        std::printf("tarrock %d.%d.%d\n", v.Major, v.Minor, v.Revision);
        return 0;
    }
    case TarrockCommandLine::Ask::Window:
    case TarrockCommandLine::Ask::SmokeTest: break;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarrock"));
    QApplication::setWindowIcon(QIcon(programPicture(64)));
    if (line.What == TarrockCommandLine::Ask::SmokeTest) return runSmokeTest(QFile::decodeName(line.Archive.c_str()));
    auto* window = new frmBIG;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    if (!line.Archive.empty()) window->OpenArchive(QFile::decodeName(line.Archive.c_str()));
    return app.exec();
}
