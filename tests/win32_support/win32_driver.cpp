/*
 * Plays the user for window tests: it sends keys and clicks to controls, answers dialogs through
 * hooks and works real modal boxes from a timer. Everything runs on the thread that owns the
 * windows, because focus, key state, timers and message queue belong to a thread. Key and click
 * helpers handle the pending messages before they return, so a test can check the result at once.
 */
#include "win32_driver.h"

#include <cstdlib>

#include "capture.h"
#include "controls.h"
#include "keyed_tree_view.h"
#include "window.h"

namespace win = platform::win32;

namespace {

// win::Window::translate sees the message first; only what it does not take is translated and
// dispatched to the control.
void deliver(HWND control, UINT message, WORD key) {
    MSG msg{};
    msg.hwnd = control;
    msg.message = message;
    msg.wParam = key;
    // A press carries a repeat count of 1; a release also sets bits 30 and 31, for a key that was
    // down and is now going up.
    msg.lParam = message == WM_KEYDOWN ? 1 : static_cast<LPARAM>(0xC0000001u);
    if (!win::Window::translate(msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// The high bit 0x80 marks a key as down in this thread's key table. Only the keys named by the
// flags change, so the release needs the same flags as the press.
void hold(bool ctrl, bool shift, bool down) {
    BYTE keys[256];
    GetKeyboardState(keys);
    if (ctrl) keys[VK_CONTROL] = keys[VK_LCONTROL] = down ? 0x80 : 0;
    if (shift) keys[VK_SHIFT] = keys[VK_LSHIFT] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

}  // namespace

void pressKey(HWND control, WORD key, bool ctrl, bool shift) {
    if (control) SetFocus(control);
    else control = GetFocus();
    hold(ctrl, shift, true);
    deliver(control, WM_KEYDOWN, key);
    deliver(control, WM_KEYUP, key);
    // The key messages have already been delivered directly, so the modifiers can be let go before
    // the queue is emptied.
    hold(ctrl, shift, false);
    win::processPendingMessages();
}

void clickTreeAt(HWND tree, POINT at, bool ctrl, bool shift, MouseButton button, bool twice) {
    POINT screen = at;
    ClientToScreen(tree, &screen);
    SetCursorPos(screen.x, screen.y);
    const bool left = button == MouseButton::Left;
    const WPARAM keys = (ctrl ? MK_CONTROL : 0) | (shift ? MK_SHIFT : 0);
    const LPARAM where = MAKELPARAM(at.x, at.y);
    // Unlike in pressKey, the messages are only queued here, so the modifiers must stay down until
    // processPendingMessages has handled them.
    hold(ctrl, shift, true);
    // Queued as the mouse's messages are: the control reads the release while it
    // follows the pressed button, and the message's point is the pointer's.
    auto press = [&](UINT down) {
        PostMessageA(tree, down, keys | (left ? MK_LBUTTON : MK_RBUTTON), where);
        PostMessageA(tree, left ? WM_LBUTTONUP : WM_RBUTTONUP, keys, where);
    };
    press(left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN);
    // A double click arrives as down, up, double-click, up, so it follows a full single click.
    if (twice) press(left ? WM_LBUTTONDBLCLK : WM_RBUTTONDBLCLK);
    win::processPendingMessages();
    hold(ctrl, shift, false);
}

void clickTreeItem(HWND tree, HTREEITEM item, bool ctrl, bool shift, MouseButton button, bool twice) {
    // A tree view gives no rectangle for an item that is out of sight, so it is scrolled into view
    // first.
    SendMessageA(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
    RECT text{};
    win::treeItemRect(tree, item, true, text);
    clickTreeAt(tree, POINT{(text.left + text.right) / 2, (text.top + text.bottom) / 2}, ctrl, shift, button, twice);
}

namespace {

// A timer procedure gets no user data, so the action waits in this single slot; a new one replaces
// it.
std::function<void(HWND)>& nextBoxAction() {
    static std::function<void(HWND)> act;
    return act;
}

void CALLBACK lookForBox(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND box = FindWindowA("TarrockModalBox", nullptr);
    // Until a visible box of this thread turns up, the timer keeps running and looks again.
    if (!box || !IsWindowVisible(box) || GetWindowThreadProcessId(box, nullptr) != GetCurrentThreadId()) return;
    // The timer stops and the slot is emptied before the action runs, since the action may handle
    // messages itself or register the next one.
    KillTimer(nullptr, timer);
    auto act = std::move(nextBoxAction());
    nextBoxAction() = {};
    if (act) act(box);
}

}  // namespace

void onNextModalBox(std::function<void(HWND box)> act) {
    nextBoxAction() = std::move(act);
    SetTimer(nullptr, 0, 20, lookForBox);
}

ModalBoxTexts readModalBox(HWND box) {
    ModalBoxTexts out;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char name[32] = {};
        GetClassNameA(child, name, sizeof name);
        const std::string text = win::windowText(child);
        if (lstrcmpiA(name, "Button") == 0) {
            out.Buttons.push_back(text);
            // The low four bits of a button's style hold its type.
            if ((GetWindowLongA(child, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON) out.DefaultButton = text;
        } else if (lstrcmpiA(name, "Edit") == 0) {
            out.List = text;
        } else if (lstrcmpiA(name, "Static") == 0) {
            out.Text = text;
        }
    }
    return out;
}

Win32Hooks::Win32Hooks() {
    win::setOpenDialogHook([this](const win::OpenDialogRequest& r) -> std::optional<std::string> {
        Dialogs.push_back(r);
        // With no answer queued, the dialog counts as cancelled.
        if (Answers.empty()) return std::nullopt;
        auto a = Answers.front();
        Answers.pop_front();
        return a;
    });
    win::setFolderDialogHook([this](const win::FolderDialogRequest& r) -> std::optional<std::string> {
        Folders.push_back(r);
        if (FolderAnswers.empty()) return std::nullopt;
        auto a = FolderAnswers.front();
        FolderAnswers.pop_front();
        return a;
    });
    win::setMessageBoxHook([this](const win::MessageBoxRequest& r) {
        Messages.push_back(r.Title + "|" + r.Text);
        Boxes.push_back(r);
        WindowShownAtBox.push_back(anyWindowShown());
        if (!MessageAnswers.empty()) {
            auto a = MessageAnswers.front();
            MessageAnswers.pop_front();
            return a;
        }
        return r.Buttons == win::MessageButtons::YesNo ? win::MessageAnswer::Yes : win::MessageAnswer::Ok;
    });
    win::setStartProgramHook([this](const std::string& path) {
        Starts.push_back(path);
        return StartsSucceed;
    });
}

Win32Hooks::~Win32Hooks() {
    // The hooks hold this object's address, so they must not outlive it.
    win::setOpenDialogHook({});
    win::setFolderDialogHook({});
    win::setMessageBoxHook({});
    win::setStartProgramHook({});
}

bool anyWindowShown() {
    bool shown = false;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM found) -> BOOL {
            // A lambda used as a Windows callback cannot capture, so the result travels through
            // the LPARAM.
            if (IsWindowVisible(w)) *reinterpret_cast<bool*>(found) = true;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&shown));
    return shown;
}

bool pumpUntil(const std::function<bool()>& done) {
    const ULONGLONG until = GetTickCount64() + 60000;
    while (!done()) {
        if (GetTickCount64() > until) return false;
        // Wakes for a message or after 20 ms, so a condition that changes without one is still
        // noticed; after 60 seconds the wait gives up.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        win::processPendingMessages();
    }
    return true;
}

void saveScreenshot(HWND window, const std::string& name) {
    const char* dir = std::getenv("TARROCK_SCREENSHOTS");
    // Writes a picture only when the variable names a folder.
    if (dir && *dir) win::saveWindowPicture(window, std::string(dir) + "\\" + name + ".bmp");
}
