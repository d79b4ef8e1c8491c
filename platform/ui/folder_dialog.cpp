/*
 * Asks the hook for a folder when one is set, else Qt's folder dialog, whose empty answer becomes
 * nullopt.
 */
#include "folder_dialog.h"

#include <QDir>
#include <QFileDialog>

namespace platform::ui {
namespace {
FolderDialogHook& hook() {
    static FolderDialogHook h;
    return h;
}
}  // namespace

void setFolderDialogHook(FolderDialogHook h) { hook() = std::move(h); }

std::optional<QString> chooseFolder(QWidget* parent, const FolderDialogRequest& request) {
    // The hook's answer is passed on as it is, without converting its separators.
    if (hook()) return hook()(request);
    QString folder = QFileDialog::getExistingDirectory(parent, request.Title, request.StartFolder,
                                                       QFileDialog::ShowDirsOnly);
    if (folder.isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(folder);
}

}  // namespace platform::ui
