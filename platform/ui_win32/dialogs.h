#pragma once
// Modal message boxes, the common open-file dialog and starting another program, as
// the windows use them. Tests install hooks that answer instead of a person (and start
// nothing); texts are code page 1252 bytes.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win32.h"

namespace platform::win32 {

// Message boxes: a text, a title, OK or Yes/No, no icon.
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

struct MessageBoxRequest {
    std::string Text;
    std::string Title;
    MessageButtons Buttons = MessageButtons::Ok;
    MessageAnswer Default = MessageAnswer::Ok;
    // Shown below the text one per line, in a read-only box that scrolls (an OK box).
    std::vector<std::string> Details = {};
};

// Shows the box modally over owner and returns the button pressed (No when a Yes/No
// box is closed without an answer).
MessageAnswer messageBox(HWND owner, const MessageBoxRequest& request);
using MessageBoxHook = std::function<MessageAnswer(const MessageBoxRequest&)>;
void setMessageBoxHook(MessageBoxHook hook);

// A modal box with buttons of its own: returns the index of the button pressed, cancel
// for Esc and the close box.
struct ChoiceRequest {
    std::string Text;
    std::string Title;
    std::vector<std::string> Choices;  // "&Replace", "Replace &All", ...
    int Default = 0;
    int Cancel = 0;
};
int choose(HWND owner, const ChoiceRequest& request);
using ChoiceHook = std::function<int(const ChoiceRequest&)>;
void setChoiceHook(ChoiceHook hook);

// The open-file dialog as the programs drive it: a title, a filter of
// "description|patterns" pairs joined by "|" (patterns separated by ";"), a 1-based
// filter index, flags, and Cancel reported as an error when asked.
inline constexpr int kOpenFlagHideReadOnly = 4;

struct FilterPair {
    std::string Description;
    std::string Patterns;  // "*.big;*.grm*"
    bool operator==(const FilterPair&) const = default;
};
// The pairs of a "|" filter; a description without patterns is dropped.
std::vector<FilterPair> filterPairs(std::string_view filter);

struct OpenDialogRequest {
    std::string Title;
    std::vector<FilterPair> Filters;
    int FilterIndex = 1;
    int Flags = 0;
    std::string InitialDir;
};

class OpenFileDialog {
public:
    std::string DialogTitle;
    std::string Filter;
    int FilterIndex = 1;
    int Flags = 0;
    std::string InitialDir;  // where the dialog opens ("" for its own choice)
    bool CancelError = false;
    std::string FileName;  // the chosen full path after ShowOpen, "" after Cancel

    // Shows the dialog modally over owner. Throws platform::CancelError on Cancel when
    // CancelError is set, AppError when the dialog cannot be shown.
    void ShowOpen(HWND owner);
};

// The hook returns the chosen path, or nothing for Cancel.
using OpenDialogHook = std::function<std::optional<std::string>(const OpenDialogRequest&)>;
void setOpenDialogHook(OpenDialogHook hook);

// The folder dialog: a title and the folder it opens at ("" for its own choice).
struct FolderDialogRequest {
    std::string Title;
    std::string StartFolder;
};
// Shows the dialog modally over owner; the folder chosen, or nothing for Cancel.
std::optional<std::string> chooseFolder(HWND owner, const FolderDialogRequest& request);
using FolderDialogHook = std::function<std::optional<std::string>(const FolderDialogRequest&)>;
void setFolderDialogHook(FolderDialogHook hook);

// Starts the program at path (native bytes) as a separate process with no arguments,
// in a normal window that gets the focus, not waited for. False when it cannot start.
bool startProgram(const std::string& path);
using StartProgramHook = std::function<bool(const std::string&)>;
void setStartProgramHook(StartProgramHook hook);

}  // namespace platform::win32
