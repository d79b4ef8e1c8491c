/*
 * Drives a real window through one load with the file dialog and message boxes hooked, gathers
 * what it shows in a SmokeTestSeen, and lets SmokeTestStatus turn that into the exit status.
 */
#include "smoke_test.h"

#include <cstdio>

#include "command_line.h"
#include "controls.h"
#include "dialogs.h"
#include "frm_big.h"

namespace win = platform::win32;

int runSmokeTest(const std::string& archive) {
    char full[MAX_PATH * 4] = {};
    const std::string path = GetFullPathNameA(archive.c_str(), sizeof full, full, nullptr) ? full : archive;
    int messages = 0;
    win::setOpenDialogHook([&](const win::OpenDialogRequest&) -> std::optional<std::string> { return path; });
    win::setMessageBoxHook([&](const win::MessageBoxRequest& r) {
        ++messages;
        std::fprintf(stderr, "message box \"%s\": %s\n", r.Title.c_str(), r.Text.c_str());
        return win::MessageAnswer::Ok;
    });
    SmokeTestSeen seen;
    {
        // Without a settings store nothing is kept, so the check leaves the user's remembered
        // settings alone.
        frmBIG window;
        window.show();
        window.mnuFileOpen_Click();
        win::processPendingMessages();
        seen.Nodes = window.app().tree().count();
        seen.LoadedWhole = window.app().lastLoad().Result == LoadResult::Complete;
        seen.Status = win::statusbar::text(window.StatusBar1);
        std::printf("%s: %d tree nodes, status \"%s\"\n", win::windowText(window.hwnd()).c_str(), seen.Nodes,
                    seen.Status.c_str());
    }
    std::fflush(stdout);
    // Both hooks refer to this function's locals, so they must be cleared before it returns.
    win::setOpenDialogHook({});
    win::setMessageBoxHook({});
    // Taken after the window's scope ends, so a box raised during its destruction counts too.
    seen.MessageBoxes = messages;
    return SmokeTestStatus(seen, stderr);
}
