#pragma once
// Top-level windows on the Windows API: the window's messages handed to a C++ object,
// commands (menu items, buttons, accelerators) and notifications dispatched by control
// id, and one message loop that gives each window its accelerators and, where asked
// for, the keys of a dialog (Tab, Enter for the default button, Esc, mnemonics).
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "win32.h"

namespace platform::win32 {

struct WindowSpec {
    std::string ClassName;  // registered on first use, with the dialog face as background
    std::string Caption;
    DWORD Style = WS_OVERLAPPEDWINDOW;
    DWORD ExStyle = 0;
    int ClientWidth = 0;  // pixels
    int ClientHeight = 0;
    bool Centred = false;  // on the screen's work area; else where the system puts new windows
    HWND Owner = nullptr;
    HMENU Menu = nullptr;
    HICON Icon = nullptr;
    HICON SmallIcon = nullptr;
};

class Window {
public:
    Window();
    virtual ~Window();  // destroys the window if it is still there
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Creates the window, not yet shown. Throws platform::AppError when it cannot.
    void create(const WindowSpec& spec);
    void show(int how = SW_SHOWNORMAL);
    // Closes the window as its close box does (onClose may refuse).
    void close();
    // Destroys the window now.
    void destroy();
    HWND hwnd() const { return hwnd_; }
    bool exists() const { return hwnd_ != nullptr; }

    // The handler of a command id: WM_COMMAND from a menu item, a button or an accelerator.
    void onCommand(int id, std::function<void()> handler);
    // The handler of a control's other WM_COMMAND notification (LBN_SELCHANGE, EN_CHANGE...).
    void onControlEvent(int id, int code, std::function<void()> handler);
    // The handler of a notification (WM_NOTIFY) of code from the control id.
    void onNotify(int id, UINT code, std::function<LRESULT(NMHDR&)> handler);
    // Runs command id as its menu item or button would.
    void command(int id);

    // The keyboard shortcuts of the menus, translated before dispatch.
    void setAccelerators(HACCEL accelerators) { accelerators_ = accelerators; }
    // Dialog keys: Tab and the arrows move between controls, Enter presses the button
    // defaultId (and Esc the command cancelId), Alt+letter the control of that mnemonic.
    void setDialogKeys(int defaultId, int cancelId);
    // Tab and Shift+Tab move the focus along these controls (those shown and enabled),
    // for a window without dialog keys; a one-line edit box reached so has its text selected.
    void setTabOrder(std::vector<HWND> controls) { tabOrder_ = std::move(controls); }

    // The accelerators and dialog keys of the window msg belongs to; true when msg was
    // one of them (it has then been handled).
    static bool translate(MSG& msg);

protected:
    // Every message; the default dispatches commands and notifications and leaves the
    // rest to the system.
    virtual LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // The client area's new size, in pixels.
    virtual void onResize(int /*width*/, int /*height*/) {}
    // The close box, Alt+F4 or close(): true destroys the window.
    virtual bool onClose() { return true; }
    // The window is being destroyed (its controls still exist).
    virtual void onDestroy() {}
    LRESULT defaultHandling(UINT message, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    bool translateOwn(MSG& msg);
    bool moveFocusAlongTabOrder(bool backwards);

    HWND hwnd_ = nullptr;
    HACCEL accelerators_ = nullptr;
    bool dialogKeys_ = false;
    int defaultId_ = 0;
    int cancelId_ = 0;
    std::vector<HWND> tabOrder_;
    std::map<int, std::function<void()>> commands_;
    std::map<std::pair<int, int>, std::function<void()>> controlEvents_;
    std::map<std::pair<int, UINT>, std::function<LRESULT(NMHDR&)>> notifications_;
};

// The program's message loop: runs until the last window is destroyed (every Window
// ends the loop when none is left), giving each message to Window::translate first.
// Returns the exit code.
int runMessageLoop();

// Handles the messages that are waiting now and returns: the window stays responsive
// while a command runs on its thread. A quit request is kept for the loop.
void processPendingMessages();

}  // namespace platform::win32
