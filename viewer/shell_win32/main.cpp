// Tarrock, the archive viewer, on the Windows API.
//   tarrock.exe [ARCHIVE]            the window, with ARCHIVE opened
//   tarrock.exe --help | --version   on the console it was started from
//   tarrock.exe --smoke-test ARCHIVE the installed program's quick check
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "frm_big.h"
#include "registry_settings.h"
#include "smoke_test.h"
#include "version.h"

namespace {

// Texts for the console the program was started from, if any.
void useParentConsole() {
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
    }
}

bool stdoutUsable() {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    return out && out != INVALID_HANDLE_VALUE;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int show) {
    const int argc = __argc;
    char** argv = __argv;
    const std::string_view first = argc > 1 ? argv[1] : "";
    if (first == "--help" || first == "--version" || first == "--smoke-test") {
        if (!stdoutUsable()) useParentConsole();
        if (first == "--version") {
            const platform::ProgramVersion v = platform::programVersion();
            std::printf("tarrock %d.%d.%d\n", v.Major, v.Minor, v.Revision);
            return 0;
        }
        if (first == "--smoke-test" && argc == 3) return runSmokeTest(argv[2]);
        std::printf("usage: tarrock [ARCHIVE]\n"
                    "  Opens the archive viewer, with ARCHIVE (.big, .grm*, .sga) opened.\n"
                    "  --help, --version   this text, the program's version\n");
        return first == "--help" ? 0 : 2;
    }
    RegistrySettingsStore settings;
    frmBIG window(&settings);
    window.show(show);
    if (argc > 1) window.openPath(argv[1]);
    return platform::win32::runMessageLoop();
}
