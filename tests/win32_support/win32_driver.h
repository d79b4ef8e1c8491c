#pragma once
// Drives the Windows API windows in tests: keys delivered as the program's message loop
// delivers them, and hooks that answer the open dialog, message boxes and program
// starts instead of a person, recording each request.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dialogs.h"

// Presses key (a virtual key) with the focus on control, Ctrl held down when ctrl is
// set and Shift when shift is: the window's accelerators and dialog keys first
// (Window::translate), then the control itself; then the messages this caused are
// handled. Without a control, the key goes to the one that has the focus.
void pressKey(HWND control, WORD key, bool ctrl = false, bool shift = false);

// A click (or a double click) of the left or the right mouse button at a point of a
// control's client area, as the mouse gives it: the pointer moved there, the button's
// messages queued, Ctrl and Shift held as asked; then the messages are handled.
enum class MouseButton { Left, Right };
void clickTreeAt(HWND tree, POINT at, bool ctrl = false, bool shift = false, MouseButton button = MouseButton::Left,
                 bool twice = false);
// The same on a tree view's item (its text), scrolled into view first.
void clickTreeItem(HWND tree, HTREEITEM item, bool ctrl = false, bool shift = false,
                   MouseButton button = MouseButton::Left, bool twice = false);

// Hands this thread's next box of our own (a replace question, a list of failures) to
// act as soon as it shows, while the box's own message loop runs; act may read it and
// press its keys or buttons. Returns at once.
void onNextModalBox(std::function<void(HWND box)> act);
// The texts of a box's static text, its list (empty without one) and its buttons, in order.
struct ModalBoxTexts {
    std::string Text, List;
    std::vector<std::string> Buttons;
    std::string DefaultButton;
};
ModalBoxTexts readModalBox(HWND box);

struct Win32Hooks {
    std::vector<platform::win32::OpenDialogRequest> Dialogs;
    std::deque<std::optional<std::string>> Answers;  // the next dialogs' answers (none left: Cancel)
    std::vector<platform::win32::FolderDialogRequest> Folders;
    std::deque<std::optional<std::string>> FolderAnswers;  // none left: Cancel
    std::vector<std::string> Messages;                      // "Title|Text"
    std::vector<platform::win32::MessageBoxRequest> Boxes;  // the same boxes, whole
    std::vector<bool> WindowShownAtBox;  // whether a window of the program was visible then
    std::deque<platform::win32::MessageAnswer> MessageAnswers;  // none left: OK, or Yes
    std::vector<std::string> Starts;
    bool StartsSucceed = true;

    Win32Hooks();
    ~Win32Hooks();
    Win32Hooks(const Win32Hooks&) = delete;
    Win32Hooks& operator=(const Win32Hooks&) = delete;
};

// Whether a top-level window of this thread other than owners and boxes is visible.
bool anyWindowShown();

// Handles the window's messages until done() holds (a batch on another thread has
// ended); false when it does not within a minute.
bool pumpUntil(const std::function<bool()>& done);

// Saves a picture of window as NAME.bmp in the folder TARROCK_SCREENSHOTS names, when
// it names one (under a display: the README's screenshots).
void saveScreenshot(HWND window, const std::string& name);
