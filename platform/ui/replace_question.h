#pragma once
// The question asked before an output file is replaced. Tests install a hook that
// answers instead of a person.
#include <QString>
#include <functional>

class QWidget;

namespace platform::ui {

enum class ReplaceChoice { Replace, ReplaceAll, Skip, Cancel };

struct ReplaceRequest {
    QString Title;
    QString Path;  // the file that exists
};

// Asks whether to replace an existing file: Replace, Replace All, Skip or Cancel (Esc
// and the close box answer Cancel).
ReplaceChoice askReplace(QWidget* parent, const ReplaceRequest& request);

using ReplaceQuestionHook = std::function<ReplaceChoice(const ReplaceRequest&)>;
void setReplaceQuestionHook(ReplaceQuestionHook hook);

}  // namespace platform::ui
