#include "smoke_test.h"

#include <cstdio>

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
    int nodes = 0;
    {
        frmBIG window;
        window.show();
        window.mnuFileOpen_Click();
        win::processPendingMessages();
        nodes = window.app().tree().count();
        std::printf("%s: %d tree nodes, status \"%s\"\n", win::windowText(window.hwnd()).c_str(), nodes,
                    win::statusbar::text(window.StatusBar1).c_str());
    }
    std::fflush(stdout);
    win::setOpenDialogHook({});
    win::setMessageBoxHook({});
    return nodes > 0 && messages == 0 ? 0 : 1;
}
