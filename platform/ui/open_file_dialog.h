#pragma once
// The common open-file dialog as the programs drive it: a title, a filter of
// "description|patterns" pairs joined by "|" (patterns separated by ";"), a 1-based
// filter index, flags, and Cancel reported as an error when asked. Tests install a
// hook that answers instead of a person.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace platform::ui {

// Flag: hide the read-only check box (this dialog never shows one).
inline constexpr int kOpenFlagHideReadOnly = 4;

// The "|" pairs as the toolkit's name filters, e.g. "HW1 BIG Files (*.big)|*.big"
// becomes "HW1 BIG Files (*.big) (*.big)" (the dialog hides the trailing patterns).
QStringList toNameFilters(const QString& filter);

struct OpenDialogRequest {
    QString Title;
    QStringList NameFilters;
    int FilterIndex = 1;  // 1-based, into NameFilters
    int Flags = 0;
    QString InitDir;  // the folder it opens at ("" for the dialog's own choice)
};

class OpenFileDialog {
public:
    QString DialogTitle;
    QString Filter;
    int FilterIndex = 1;
    int Flags = 0;
    QString InitDir;  // the folder it opens at
    bool CancelError = false;
    QString FileName;  // the chosen full path after ShowOpen, "" after Cancel

    // Shows the dialog modally. Throws platform::CancelError on Cancel when
    // CancelError is set.
    void ShowOpen(QWidget* parent);
};

// While a hook is set, the dialog is not shown: the hook gets each request and
// returns the chosen path, or nothing for Cancel.
using OpenDialogHook = std::function<std::optional<QString>(const OpenDialogRequest&)>;
void setOpenDialogHook(OpenDialogHook hook);

}  // namespace platform::ui
