#pragma once
// Modal message boxes as the programs use them: a text, a title, OK or Yes/No, no icon,
// and optionally a list of details below the text. Tests install a hook that answers
// instead of a person.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace platform::ui {

enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

struct MessageBoxRequest {
    QString Text;
    QString Title;
    MessageButtons Buttons = MessageButtons::Ok;
    MessageAnswer Default = MessageAnswer::Ok;
    // Lines shown below the text in a read-only box that scrolls when they are many
    // and wraps long ones; none: a plain message box.
    QStringList Details = {};
};

// Shows the box modally and returns the button pressed (Ok for an OK box; closing a
// Yes/No box with Esc or the close box answers No).
MessageAnswer messageBox(QWidget* parent, const MessageBoxRequest& request);

// While a hook is set, boxes are not shown: the hook gets each request and answers.
using MessageBoxHook = std::function<MessageAnswer(const MessageBoxRequest&)>;
void setMessageBoxHook(MessageBoxHook hook);

}  // namespace platform::ui
