// Tarrock, the archive viewer, on the Windows API.
//   tarrock.exe [ARCHIVE]            the window, with ARCHIVE opened
//   tarrock.exe --help | --version   on the console it was started from
//   tarrock.exe --smoke-test ARCHIVE the installed program's quick check
#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "frm_big.h"
#include "registry_settings.h"
#include "smoke_test.h"
#include "version.h"

namespace {

// A program of the window subsystem has no console of its own: its texts go to the
// console it was started from, if any.
void useParentConsole() {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out && out != INVALID_HANDLE_VALUE) return;
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int show) {
    const TarrockCommandLine line = ParseTarrockCommandLine(std::vector<std::string>(__argv + 1, __argv + __argc));
    switch (line.What) {
    case TarrockCommandLine::Ask::Help:
        useParentConsole();
        std::fputs(TarrockUsage(), stdout);
        return 0;
    case TarrockCommandLine::Ask::Wrong:
        useParentConsole();
        std::fputs(TarrockUsage(), stderr);
        return 2;
    case TarrockCommandLine::Ask::Version: {
        useParentConsole();
        const platform::ProgramVersion v = platform::programVersion();
        std::printf("tarrock %d.%d.%d\n", v.Major, v.Minor, v.Revision);
        return 0;
    }
    case TarrockCommandLine::Ask::SmokeTest:
        useParentConsole();
        return runSmokeTest(line.Archive);
    case TarrockCommandLine::Ask::Window: break;
    }
    RegistrySettingsStore settings;
    frmBIG window(&settings);
    window.show(show);
    if (!line.Archive.empty()) window.openPath(line.Archive);
    return platform::win32::runMessageLoop();
}
