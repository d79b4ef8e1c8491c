#include "smoke_test.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <cstdio>

#include "frm_big.h"
#include "message_box.h"
#include "open_file_dialog.h"

int runSmokeTest(const QString& archive) {
    const QString path = QFileInfo(archive).absoluteFilePath();
    int messages = 0;
    platform::ui::setOpenDialogHook([&](const platform::ui::OpenDialogRequest&) -> std::optional<QString> { return path; });
    platform::ui::setMessageBoxHook([&](const platform::ui::MessageBoxRequest& r) {
        ++messages;
        std::fprintf(stderr, "message box \"%s\": %s\n", qPrintable(r.Title), qPrintable(r.Text));
        return platform::ui::MessageAnswer::Ok;
    });
    int nodes = 0;
    {
        frmBIG window;
        window.show();
        window.mnuFileOpen_Click();
        QApplication::processEvents();
        nodes = window.tree().count();
        std::printf("%s: %d tree nodes, status \"%s\"\n", qPrintable(window.windowTitle()), nodes,
                    qPrintable(window.lblStatus->text()));
        window.close();
    }
    platform::ui::setOpenDialogHook({});
    platform::ui::setMessageBoxHook({});
    return nodes > 0 && messages == 0 ? 0 : 1;
}
