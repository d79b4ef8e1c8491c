/*
 * Asks for one existing file and leaves its path in FileName. ShowOpen copies its fields into a
 * request and gives it to the installed hook, or builds a QFileDialog when there is none. Both
 * ways end in the same optional path, so Cancel is handled in one place.
 */
#include "open_file_dialog.h"

#include <QFileDialog>

#include "errors.h"

namespace platform::ui {
namespace {
OpenDialogHook& hook() {
    static OpenDialogHook h;
    return h;
}
}  // namespace

void setOpenDialogHook(OpenDialogHook h) { hook() = std::move(h); }

QStringList toNameFilters(const QString& filter) {
    QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Steps pair by pair, so a last part without a partner is dropped: "A|*.a; *.b|C" gives the
    // single entry "A (*.a *.b)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns) p = p.trimmed();
        out << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

void OpenFileDialog::ShowOpen(QWidget* parent) {
    OpenDialogRequest request;
    request.Title = DialogTitle;
    request.NameFilters = toNameFilters(Filter);
    request.FilterIndex = FilterIndex;
    request.Flags = Flags;
    request.InitDir = InitDir;

    std::optional<QString> chosen;
    if (hook()) {
        chosen = hook()(request);
    } else {
        QFileDialog dialog(parent, request.Title);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setOption(QFileDialog::HideNameFilterDetails, true);
        dialog.setNameFilters(request.NameFilters);
        if (!InitDir.isEmpty()) dialog.setDirectory(InitDir);
        // An index outside 1..size leaves the dialog's own initial filter instead of reading past
        // the list.
        if (FilterIndex >= 1 && FilterIndex <= request.NameFilters.size())
            dialog.selectNameFilter(request.NameFilters[FilterIndex - 1]);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().first();
    }
    if (!chosen) {
        // Cleared before the throw, so a caller that catches CancelError does not find the path of
        // an earlier call.
        FileName.clear();
        if (CancelError) throw platform::CancelError();
        return;
    }
    FileName = *chosen;
}

}  // namespace platform::ui
