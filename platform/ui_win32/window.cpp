/*
 * Runs top-level windows by tying each system window to a C++ object and turning its raw messages
 * into handler calls. create passes the object's own pointer through CreateWindowExA, and
 * windowProc stores it in the window's user data on WM_NCCREATE, adds the object to a shared set
 * of live windows and removes it again on WM_NCDESTROY. Both message pumps offer a message to
 * translate first, which uses that set to find the owning window and its keyboard rules, and
 * dispatch it only if it was not consumed. Handlers are looked up by id, or by id and code, when
 * handleMessage runs.
 */
#include "window.h"

#include <set>

#include "errors.h"

namespace platform::win32 {
namespace {

// The set holds plain pointers and owns nothing: windowProc inserts on WM_NCCREATE and erases on
// WM_NCDESTROY. As a function-local static it is built on first use, whatever the order in which
// other globals are initialised.
std::set<Window*>& liveWindows() {
    static std::set<Window*> windows;
    return windows;
}

bool& loopRunning() {
    static bool running = false;
    return running;
}

void registerClass(const std::string& name, HICON icon, HICON smallIcon, WNDPROC proc) {
    WNDCLASSEXA existing{};
    existing.cbSize = sizeof existing;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    // A class that is already registered keeps its first icons and procedure. That is why create
    // also sends each window its own icons with WM_SETICON.
    if (GetClassInfoExA(instance, name.c_str(), &existing)) return;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hIcon = icon;
    wc.hIconSm = smallIcon;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    // The API takes a system colour index plus one here, so that index 0 is not mistaken for a
    // null brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = name.c_str();
    if (!RegisterClassExA(&wc)) throw AppError("cannot register the window class " + name);
}

}  // namespace

Window::Window() = default;

// The derived part of the object is already gone at this point, so messages sent during this
// destroy() reach Window's own onDestroy and handleMessage, not an override.
Window::~Window() { destroy(); }

void Window::create(const WindowSpec& spec) {
    initCommonControls();
    registerClass(spec.ClassName, spec.Icon, spec.SmallIcon, &Window::windowProc);
    RECT outer{0, 0, spec.ClientWidth, spec.ClientHeight};
    // The spec gives the client size; this grows the rectangle by the frame, caption and menu bar
    // that the styles imply.
    AdjustWindowRectEx(&outer, spec.Style, spec.Menu != nullptr, spec.ExStyle);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
    if (spec.Centred) {
        // The whole screen is the fallback if the work area cannot be read. With a work area from
        // 0 to 1920 and an outer width of 800, x becomes 0 + (1920 - 800) / 2 = 560.
        RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        x = work.left + (work.right - work.left - width) / 2;
        y = work.top + (work.bottom - work.top - height) / 2;
    }
    // The last argument hands this object to windowProc, which sets hwnd_ while the call is still
    // running, so handlers for creation messages can already use it.
    HWND hwnd = CreateWindowExA(spec.ExStyle, spec.ClassName.c_str(), spec.Caption.c_str(), spec.Style, x, y, width,
                                height, spec.Owner, spec.Menu, GetModuleHandleA(nullptr), this);
    if (!hwnd) throw AppError("cannot create the window " + spec.ClassName);
    if (spec.Icon) SendMessageA(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(spec.Icon));
    if (spec.SmallIcon) SendMessageA(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(spec.SmallIcon));
}

void Window::show(int how) {
    ShowWindow(hwnd_, how);
    UpdateWindow(hwnd_);
}

void Window::close() {
    // SendMessageA returns after WM_CLOSE has been handled, so exists() then tells whether onClose
    // agreed.
    if (hwnd_) SendMessageA(hwnd_, WM_CLOSE, 0, 0);
}

void Window::destroy() {
    // hwnd_ is cleared by windowProc during this call, which makes a second destroy() do nothing.
    if (hwnd_) DestroyWindow(hwnd_);
}

void Window::onCommand(int id, std::function<void()> handler) { commands_[id] = std::move(handler); }

void Window::onControlEvent(int id, int code, std::function<void()> handler) {
    controlEvents_[{id, code}] = std::move(handler);
}

void Window::onNotify(int id, UINT code, std::function<LRESULT(NMHDR&)> handler) {
    notifications_[{id, code}] = std::move(handler);
}

// Code 0 with no control handle is the form a menu item sends, so handleMessage finds the handler
// in commands_. The handler has finished when this returns.
void Window::command(int id) { SendMessageA(hwnd_, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

void Window::setDialogKeys(int defaultId, int cancelId) {
    dialogKeys_ = true;
    defaultId_ = defaultId;
    cancelId_ = cancelId;
}

bool Window::translate(MSG& msg) {
    if (!msg.hwnd) return false;
    // Keyboard messages usually name the focused child control, so the top-level ancestor is what
    // can match a live window. The loop below returns straight after the match, because a handler
    // run by translateOwn may destroy windows and change the set.
    HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    for (Window* w : liveWindows())
        if (w->hwnd_ == root) return w->translateOwn(msg);
    return false;
}

bool Window::translateOwn(MSG& msg) {
    // Order matters: accelerators win over Tab handling, and an explicit tab order wins over the
    // dialog manager's own use of Tab. Ctrl+Tab and Alt+Tab are left out of the tab order.
    if (accelerators_ && TranslateAcceleratorA(hwnd_, accelerators_, &msg)) return true;
    if (!tabOrder_.empty() && msg.message == WM_KEYDOWN && msg.wParam == VK_TAB && GetKeyState(VK_CONTROL) >= 0 &&
        GetKeyState(VK_MENU) >= 0)
        return moveFocusAlongTabOrder(GetKeyState(VK_SHIFT) < 0);
    if (!dialogKeys_) return false;
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE && cancelId_) {
        command(cancelId_);
        return true;
    }
    // The dialog manager asks for the default button with DM_GETDEFID, which handleMessage answers
    // from defaultId_.
    return IsDialogMessageA(hwnd_, &msg) != FALSE;
}

bool Window::moveFocusAlongTabOrder(bool backwards) {
    const int count = static_cast<int>(tabOrder_.size());
    HWND focus = GetFocus();
    int at = -1;
    // IsChild covers controls built from several windows, such as the edit box inside a combo box.
    // If focus is on none of the listed controls, at stays -1.
    for (int i = 0; i < count; ++i)
        if (tabOrder_[static_cast<std::size_t>(i)] == focus || IsChild(tabOrder_[static_cast<std::size_t>(i)], focus))
            at = i;
    for (int step = 1; step <= count; ++step) {
        // Without a starting point, the search begins at the first control, or the last when going
        // backwards. Otherwise it wraps: with 3 controls, at 0 and one step back, (-1 % 3 + 3) % 3
        // gives 2. The last step returns to the starting control itself.
        const int i = at < 0 ? (backwards ? count - step : step - 1)
                             : ((at + (backwards ? -step : step)) % count + count) % count;
        HWND next = tabOrder_[static_cast<std::size_t>(i)];
        if (!IsWindowVisible(next) || !IsWindowEnabled(next)) continue;
        SetFocus(next);
        char name[16] = {};
        GetClassNameA(next, name, sizeof name);
        if (lstrcmpiA(name, "Edit") == 0 && !(GetWindowLongA(next, GWL_STYLE) & ES_MULTILINE))
            SendMessageA(next, EM_SETSEL, 0, -1);
        return true;
    }
    return false;
}

LRESULT Window::defaultHandling(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd_, message, wParam, lParam);
}

LRESULT Window::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        // Menu items (code 0), accelerators (1) and a button's click (BN_CLICKED, 0).
        if (code == 0 || (code == 1 && !lParam)) {
            auto it = commands_.find(id);
            if (it != commands_.end()) {
                auto handler = it->second;  // a handler may replace itself
                handler();
                return 0;
            }
        } else if (lParam) {
            // A control's code 1 arrives here too, since its lParam holds the control's handle
            // while an accelerator's is zero.
            auto it = controlEvents_.find({id, code});
            if (it != controlEvents_.end()) {
                auto handler = it->second;
                handler();
                return 0;
            }
        }
        break;
    }
    case WM_NOTIFY: {
        NMHDR& header = *reinterpret_cast<NMHDR*>(lParam);
        auto it = notifications_.find({static_cast<int>(header.idFrom), header.code});
        if (it != notifications_.end()) return it->second(header);
        break;
    }
    case WM_CTLCOLORSTATIC: {
        // Labels, check boxes and frames on the dialog's face.
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        // The returned brush paints behind the text; it belongs to the system and must not be
        // deleted.
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case DM_GETDEFID:
        if (dialogKeys_ && defaultId_) return MAKELRESULT(defaultId_, DC_HASDEFID);
        break;
    case WM_SIZE:
        onResize(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_CLOSE:
        if (onClose()) destroy();
        return 0;
    default:
        break;
    }
    return defaultHandling(message, wParam, lParam);
}

LRESULT CALLBACK Window::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive before WM_NCCREATE find no stored pointer and go to the system's
    // default handling.
    auto* self = reinterpret_cast<Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self && message == WM_NCCREATE) {
        self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->hwnd_ = hwnd;
        liveWindows().insert(self);
    }
    if (!self) return DefWindowProcA(hwnd, message, wParam, lParam);
    if (message == WM_DESTROY) self->onDestroy();
    // This is the window's last message, so the link is cut both ways here. The default call below
    // uses the hwnd parameter because hwnd_ is already null.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
        liveWindows().erase(self);
        // Without the loopRunning() test, destroying a lone window before the loop starts would
        // queue a WM_QUIT that could end the later loop early.
        if (liveWindows().empty() && loopRunning()) PostQuitMessage(0);
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    return self->handleMessage(message, wParam, lParam);
}

int runMessageLoop() {
    loopRunning() = true;
    MSG msg;
    int result = 0;
    // Waiting in GetMessageA with no window left could block forever, so the set is tested first.
    // The result stays 0 unless a WM_QUIT is retrieved with another code.
    while (!liveWindows().empty()) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {
            result = static_cast<int>(msg.wParam);
            break;
        }
        if (got < 0) break;
        if (Window::translate(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    loopRunning() = false;
    return result;
}

void processPendingMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // PeekMessageA has removed the quit request, so it is posted again for the outer loop
            // to see.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        if (Window::translate(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

}  // namespace platform::win32
