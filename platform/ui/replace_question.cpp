/*
 * Asks what to do about an output file that exists and turns the pressed button into a
 * ReplaceChoice. An installed hook answers before a message box is built, so no widget is created
 * then.
 */
#include "replace_question.h"

#include <QMessageBox>
#include <QPushButton>

namespace platform::ui {
namespace {
ReplaceQuestionHook& hook() {
    static ReplaceQuestionHook h;
    return h;
}
}  // namespace

void setReplaceQuestionHook(ReplaceQuestionHook h) { hook() = std::move(h); }

ReplaceChoice askReplace(QWidget* parent, const ReplaceRequest& request) {
    if (hook()) return hook()(request);
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(request.Title);
    box.setText(QObject::tr("%1 exists already.\nReplace it with the file from the archive?").arg(request.Path));
    QPushButton* replace = box.addButton(QObject::tr("&Replace"), QMessageBox::AcceptRole);
    QPushButton* replaceAll = box.addButton(QObject::tr("Replace &All"), QMessageBox::AcceptRole);
    QPushButton* skip = box.addButton(QObject::tr("&Skip"), QMessageBox::RejectRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(replace);
    box.setEscapeButton(cancel);
    box.exec();
    // The buttons are compared by pointer because Replace and Replace All share AcceptRole, so the
    // role could not tell them apart. Whatever matches none of the three counts as Cancel.
    if (box.clickedButton() == replace) return ReplaceChoice::Replace;
    if (box.clickedButton() == replaceAll) return ReplaceChoice::ReplaceAll;
    if (box.clickedButton() == skip) return ReplaceChoice::Skip;
    return ReplaceChoice::Cancel;
}

}  // namespace platform::ui
