/*
 * Opens one archive in a real main window, with hooks answering the dialogs, and turns what the
 * window then shows into an exit status. It needs a running QApplication. The hooks refer to local
 * variables, so they are removed before the function returns.
 */
#include "smoke_test.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <cstdio>

#include "command_line.h"
#include "frm_big.h"
#include "message_box.h"
#include "open_file_dialog.h"

namespace {

// The check leaves the user's own settings (recent files, geometry) as they were.
class ScratchSettings : public SettingsStore {
public:
    std::optional<std::string> value(std::string_view) const override { return std::nullopt; }
    void setValue(std::string_view, std::string_view) override {}
};

}  // namespace

int runSmokeTest(const QString& archive) {
    const QString path = QFileInfo(archive).absoluteFilePath();
    int messages = 0;
    // The File Open command gets this path in place of a dialog, so the check takes the same
    // handler as a user's click.
    platform::ui::setOpenDialogHook([&](const platform::ui::OpenDialogRequest&) -> std::optional<QString> { return path; });
    platform::ui::setMessageBoxHook([&](const platform::ui::MessageBoxRequest& r) {
        ++messages;
        std::fprintf(stderr, "message box \"%s\": %s\n", qPrintable(r.Title), qPrintable(r.Text));
        // Answering at once keeps the check from waiting for a click; the count alone makes it
        // fail later.
        return platform::ui::MessageAnswer::Ok;
    });
    SmokeTestSeen seen;
    {
        // The inner block destroys the window while both hooks are still set, so a dialog raised
        // during closing is answered and counted too.
        frmBIG window(nullptr, std::make_unique<ScratchSettings>());
        window.show();
        window.mnuFileOpen_Click();
        QApplication::processEvents();
        seen.Nodes = window.tree().count();
        seen.LoadedWhole = window.app().lastLoad().Result == LoadResult::Complete;
        seen.Status = window.lblStatus->text().toLocal8Bit().toStdString();
        std::printf("%s: %d tree nodes, status \"%s\"\n", qPrintable(window.windowTitle()), seen.Nodes,
                    seen.Status.c_str());
        window.close();
    }
    platform::ui::setOpenDialogHook({});
    platform::ui::setMessageBoxHook({});
    std::fflush(stdout);
    seen.MessageBoxes = messages;
    return SmokeTestStatus(seen, stderr);
}
