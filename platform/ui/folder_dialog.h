#pragma once
// The folder dialog as the programs drive it: a title and the folder it opens at.
// Tests install a hook that answers instead of a person.
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace platform::ui {

struct FolderDialogRequest {
    QString Title;
    QString StartFolder;  // empty: the dialog's own choice
};

// Shows the dialog modally and returns the folder chosen, with the platform's
// separators, or nothing for Cancel.
std::optional<QString> chooseFolder(QWidget* parent, const FolderDialogRequest& request);

// While a hook is set, the dialog is not shown: the hook gets each request and
// returns the chosen folder, or nothing for Cancel.
using FolderDialogHook = std::function<std::optional<QString>(const FolderDialogRequest&)>;
void setFolderDialogHook(FolderDialogHook hook);

}  // namespace platform::ui
