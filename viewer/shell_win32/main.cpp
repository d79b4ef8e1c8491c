// Tarrock, the archive viewer, on the Windows API.
//   tarrock.exe [--] [ARCHIVE]       the window, with ARCHIVE opened
//   tarrock.exe --help | --version   on the console it was started from
//   tarrock.exe --smoke-test ARCHIVE the installed program's quick check
#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "frm_big.h"
#include "registry_settings.h"
#include "smoke_test.h"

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
    if (line.What != TarrockCommandLine::Ask::Window) useParentConsole();
    if (const std::optional<int> status = AnswerOnTerminal(line, stdout, stderr)) return *status;
    if (line.What == TarrockCommandLine::Ask::SmokeTest) return runSmokeTest(line.Archive);
    RegistrySettingsStore settings;
    frmBIG window(&settings);
    window.show(show);
    if (!line.Archive.empty()) window.openPath(line.Archive);
    return platform::win32::runMessageLoop();
}
