/*
 * Shows a modal message and turns the button pressed into a MessageAnswer. A hook, when set,
 * answers first; otherwise a request with details goes to a dialog built here and one without to a
 * plain QMessageBox. Both block in exec() until the user has answered.
 */
#include "message_box.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform::ui {
namespace {
MessageBoxHook& hook() {
    static MessageBoxHook h;
    return h;
}

// A message box with its details in a box of their own, which scrolls: a message box
// would grow past the screen with a long list.
MessageAnswer detailedBox(QWidget* parent, const MessageBoxRequest& request) {
    QDialog box(parent);
    box.setWindowTitle(request.Title);
    // The layout and widgets made with new belong to the dialog and are deleted with it when it
    // leaves scope.
    auto* layout = new QVBoxLayout(&box);
    auto* text = new QLabel(request.Text, &box);
    // Otherwise the label might take text that looks like markup for rich text.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* details = new QPlainTextEdit(&box);
    details->setObjectName("details");
    details->setReadOnly(true);
    details->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    details->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    details->setPlainText(request.Details.join(QLatin1Char('\n')));
    // The stretch of 1 gives the details the spare height when the dialog is enlarged.
    layout->addWidget(details, 1);

    const bool yesNo = request.Buttons == MessageButtons::YesNo;
    auto* buttons = new QDialogButtonBox(yesNo ? QDialogButtonBox::Yes | QDialogButtonBox::No : QDialogButtonBox::Ok, &box);
    // In a Yes/No box any default but No selects Yes, including the request's initial value Ok.
    QPushButton* preferred = buttons->button(!yesNo                                   ? QDialogButtonBox::Ok
                                             : request.Default == MessageAnswer::No ? QDialogButtonBox::No
                                                                                    : QDialogButtonBox::Yes);
    preferred->setDefault(true);
    // The details box can take the focus too, so the button is given it explicitly.
    preferred->setFocus();
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    // Esc and the close box also reject the dialog, so they count as No.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    layout->addWidget(buttons);
    box.resize(640, 360);
    bool accepted = box.exec() == QDialog::Accepted;
    // An OK box has one answer, however it was closed.
    if (!yesNo) return MessageAnswer::Ok;
    return accepted ? MessageAnswer::Yes : MessageAnswer::No;
}
}  // namespace

// Setting an empty function removes the hook, and the boxes are shown again.
void setMessageBoxHook(MessageBoxHook h) { hook() = std::move(h); }

MessageAnswer messageBox(QWidget* parent, const MessageBoxRequest& request) {
    if (hook()) return hook()(request);
    if (!request.Details.isEmpty()) return detailedBox(parent, request);
    QMessageBox box(parent);
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowTitle(request.Title);
    box.setText(request.Text);
    if (request.Buttons == MessageButtons::Ok) {
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        box.exec();
        return MessageAnswer::Ok;
    }
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(request.Default == MessageAnswer::No ? QMessageBox::No : QMessageBox::Yes);
    // Ties Esc and the close box to No, even when Yes is the default button.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

}  // namespace platform::ui
