/*
 * Shows modal dialogs and starts programs, with a replaceable hook in front of each operation. A
 * call builds or takes a request, asks the hook if one is set, and otherwise goes to Windows or to
 * ModalBox, a window with its own message loop. ModalBox serves the choices with custom buttons
 * and the OK messages with a details list; plain messages use the system's box. Cancel comes back
 * as an empty optional, a given index or an exception, depending on the call.
 */
#include "dialogs.h"

#include <shlobj.h>

#include "controls.h"
#include "errors.h"
#include "window.h"

namespace platform::win32 {
namespace {

// Holds one static hook for each hook type. This works because the std::function signatures
// differ: two aliases of the same signature would share a single hook.
template <typename Hook>
Hook& hookOf() {
    static Hook hook;
    return hook;
}

}  // namespace

void setMessageBoxHook(MessageBoxHook hook) { hookOf<MessageBoxHook>() = std::move(hook); }
void setOpenDialogHook(OpenDialogHook hook) { hookOf<OpenDialogHook>() = std::move(hook); }
void setStartProgramHook(StartProgramHook hook) { hookOf<StartProgramHook>() = std::move(hook); }
void setFolderDialogHook(FolderDialogHook hook) { hookOf<FolderDialogHook>() = std::move(hook); }
void setChoiceHook(ChoiceHook hook) { hookOf<ChoiceHook>() = std::move(hook); }

namespace {

// A box of its own: the text, optionally a list below it in a read-only edit control
// that scrolls, and a row of buttons at the bottom right.
class ModalBox : public Window {
public:
    // Measures the text first, because the list, the buttons and the window's height are placed
    // below it. The window must be created before its controls, which need it as their parent.
    ModalBox(HWND owner, const std::string& title, const std::string& text, const std::vector<std::string>& details,
             const std::vector<std::string>& buttons, int defaultButton, int cancelButton)
        : cancel_(cancelButton) {
        const int width = twips(details.empty() ? 6000 : 7200), margin = twips(120), gap = twips(90);
        const int buttonWidth = twips(1215), buttonHeight = twips(345);
        // The text's height as it wraps in the box's width.
        RECT textRect{0, 0, width - 2 * margin, 0};
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, dialogFont());
        DrawTextA(dc, text.c_str(), -1, &textRect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        // listHeight includes the margin below the list, so the edit control itself gets
        // listHeight - margin. Without details both vanish and the buttons move up.
        const int textHeight = textRect.bottom, listHeight = details.empty() ? 0 : twips(2400) + margin;
        const int buttonsTop = margin * 2 + textHeight + listHeight;
        WindowSpec spec;
        spec.ClassName = "TarrockModalBox";
        spec.Caption = title;
        spec.Style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
        spec.ExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
        spec.ClientWidth = width;
        spec.ClientHeight = buttonsTop + buttonHeight + margin;
        spec.Centred = true;
        spec.Owner = owner;
        create(spec);
        // The buttons first: they come first in the tab order, the default one first of all.
        const int count = static_cast<int>(buttons.size());
        for (int i = 0; i < count; ++i) {
            // Counts from the right edge: of three buttons, the last starts one button width left
            // of the margin, the first three widths and two gaps left of it.
            const int left = width - margin - (count - i) * buttonWidth - (count - 1 - i) * gap;
            HWND b = createControl(hwnd(), WC_BUTTONA, buttons[static_cast<std::size_t>(i)],
                                   (i == defaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP, 0,
                                   pixelRect(left, buttonsTop, buttonWidth, buttonHeight), kFirstButton + i);
            if (i == defaultButton) focus_ = b;
            // The index is captured by value, since i has moved on by the time the button is
            // pressed.
            onCommand(kFirstButton + i, [this, i] { finish(i); });
        }
        if (!details.empty()) {
            std::string lines;
            // An edit control breaks lines at "\r\n"; a bare "\n" would not start a new one.
            for (const std::string& line : details) lines += line + "\r\n";
            createControl(hwnd(), WC_EDITA, lines, ES_MULTILINE | ES_READONLY | WS_VSCROLL | ES_AUTOVSCROLL | WS_TABSTOP,
                          WS_EX_CLIENTEDGE, pixelRect(margin, margin * 2 + textHeight, width - 2 * margin, listHeight - margin),
                          2);
        }
        createControl(hwnd(), WC_STATICA, text, SS_LEFT | SS_NOPREFIX, 0,
                      pixelRect(margin, margin, width - 2 * margin, textHeight), 3);
        // Cancelling reports the caller's index, which need not be that of the last button.
        onCommand(IDCANCEL, [this] { finish(cancel_); });
        setDialogKeys(kFirstButton + defaultButton, IDCANCEL);
    }

    // Shows the box and handles messages until a button closes it, the owner disabled
    // meanwhile. Returns the button's index.
    int run(HWND owner) {
        // Remembers whether the owner was enabled, so a box opened over an already disabled owner
        // does not enable it on the way out.
        const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
        if (ownerWasEnabled) EnableWindow(owner, FALSE);
        show();
        if (focus_) SetFocus(focus_);
        MSG msg;
        // A button's command runs finish from inside the dispatch below, which destroys the window
        // and so ends this loop.
        while (exists()) {
            const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
            if (got <= 0) {
                // GetMessage returns 0 for WM_QUIT and has then taken it from the queue. It is
                // posted again with its exit code, or the outer loop would never see it. A
                // negative result is an error and just ends the loop.
                if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));  // for the program's loop
                break;
            }
            // Keys that the box handles itself, such as Tab or Esc, must not be dispatched a
            // second time.
            if (Window::translate(msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (ownerWasEnabled) EnableWindow(owner, TRUE);
        // A disabled owner cannot become active when the box disappears, so it is activated here,
        // after it has been enabled.
        if (owner) SetActiveWindow(owner);
        return answer_;
    }

private:
    static constexpr int kFirstButton = 100;
    void finish(int answer) {
        // Stored before the window goes, for run to return once its loop has ended.
        answer_ = answer;
        destroy();
    }
    int cancel_;
    int answer_ = 0;
    HWND focus_ = nullptr;
};

}  // namespace

MessageAnswer messageBox(HWND owner, const MessageBoxRequest& request) {
    if (auto& hook = hookOf<MessageBoxHook>()) return hook(request);
    // The system's message box has no scrolling list, so an OK message with details gets a
    // ModalBox. A Yes/No request goes on to the system's box, which shows the text alone.
    if (!request.Details.empty() && request.Buttons == MessageButtons::Ok) {
        ModalBox box(owner, request.Title, request.Text, request.Details, {"OK"}, 0, 0);
        box.run(owner);
        return MessageAnswer::Ok;
    }
    // Without an owner there is no window to disable, so MB_TASKMODAL blocks the top-level windows
    // of this thread instead.
    UINT type = owner ? 0u : static_cast<UINT>(MB_TASKMODAL);
    if (request.Buttons == MessageButtons::YesNo)
        type |= MB_YESNO | (request.Default == MessageAnswer::No ? MB_DEFBUTTON2 : MB_DEFBUTTON1);
    else
        type |= MB_OK;
    const int answer = MessageBoxA(owner, request.Text.c_str(), request.Title.c_str(), type);
    if (request.Buttons == MessageButtons::Ok) return MessageAnswer::Ok;
    // Anything but IDYES counts as No, a failed call included.
    return answer == IDYES ? MessageAnswer::Yes : MessageAnswer::No;
}

int choose(HWND owner, const ChoiceRequest& request) {
    if (auto& hook = hookOf<ChoiceHook>()) return hook(request);
    ModalBox box(owner, request.Title, request.Text, {}, request.Choices, request.Default, request.Cancel);
    return box.run(owner);
}

std::vector<FilterPair> filterPairs(std::string_view filter) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    // The comparison includes the end of the string, so a trailing "|" still yields an empty last
    // part: "A|" becomes the pair "A" and "". An empty filter gives a single part and therefore no
    // pair.
    while (from <= filter.size()) {
        const std::size_t bar = filter.find('|', from);
        const std::size_t end = bar == std::string_view::npos ? filter.size() : bar;
        parts.emplace_back(filter.substr(from, end - from));
        if (bar == std::string_view::npos) break;
        from = bar + 1;
    }
    std::vector<FilterPair> out;
    // Takes the parts two at a time: "A|*.a|B" has three, so i = 0 makes a pair and i = 2 stops
    // the loop, dropping "B".
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) out.push_back({parts[i], parts[i + 1]});
    return out;
}

void OpenFileDialog::ShowOpen(HWND owner) {
    // The values are matched to the members by position, so their order must follow the
    // declaration of OpenDialogRequest.
    OpenDialogRequest request{DialogTitle, filterPairs(Filter), FilterIndex, Flags, InitialDir};
    std::optional<std::string> chosen;
    if (auto& hook = hookOf<OpenDialogHook>()) {
        chosen = hook(request);
    } else {
        // The filter as the dialog takes it: each description and pattern ends in NUL,
        // the list in a second NUL.
        std::string filter;
        // "A|*.a" becomes A, NUL, *.a, NUL and a final NUL. The zeros are appended as single
        // characters because a C string would end at the first one.
        for (const FilterPair& p : request.Filters) {
            filter += p.Description;
            filter += '\0';
            filter += p.Patterns;
            filter += '\0';
        }
        filter += '\0';
        // The leading NUL means that no file name is proposed; the size leaves room for paths well
        // beyond MAX_PATH.
        std::string file(32768, '\0');
        OPENFILENAMEA ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = owner;
        ofn.lpstrFilter = filter.c_str();
        ofn.nFilterIndex = static_cast<DWORD>(FilterIndex);
        ofn.lpstrFile = file.data();
        ofn.nMaxFile = static_cast<DWORD>(file.size());
        ofn.lpstrTitle = DialogTitle.empty() ? nullptr : DialogTitle.c_str();
        ofn.lpstrInitialDir = InitialDir.empty() ? nullptr : InitialDir.c_str();
        // OFN_NOCHANGEDIR keeps the process's current directory as it was, so relative paths still
        // mean the same after browsing.
        ofn.Flags = static_cast<DWORD>(Flags) | OFN_EXPLORER | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
        if (GetOpenFileNameA(&ofn)) {
            chosen = std::string(file.c_str());
        } else if (const DWORD error = CommDlgExtendedError(); error != 0) {
            throw AppError("the open dialog failed (error " + std::to_string(error) + ")");
        }
    }
    if (!chosen) {
        // Cleared before the throw, so the path of an earlier call does not survive a Cancel.
        FileName.clear();
        if (CancelError) throw platform::CancelError();
        return;
    }
    FileName = *chosen;
}

std::optional<std::string> chooseFolder(HWND owner, const FolderDialogRequest& request) {
    if (auto& hook = hookOf<FolderDialogHook>()) return hook(request);
    // The new dialog style needs COM initialised on this thread as a single-threaded apartment.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    BROWSEINFOA info{};
    info.hwndOwner = owner;
    info.lpszTitle = request.Title.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    // Opens at the start folder once the dialog is there.
    info.lpfn = [](HWND dialog, UINT message, LPARAM, LPARAM data) -> int {
        // TRUE says that data is a path string and not an item list; a start folder of "" arrives
        // as 0 and is skipped.
        if (message == BFFM_INITIALIZED && data) SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, data);
        return 0;
    };
    // Points into the request, which outlives the modal call below.
    info.lParam = request.StartFolder.empty() ? 0 : reinterpret_cast<LPARAM>(request.StartFolder.c_str());
    std::optional<std::string> chosen;
    if (PIDLIST_ABSOLUTE item = SHBrowseForFolderA(&info)) {
        char path[MAX_PATH] = {};
        // An item without a file system path leaves chosen empty, the same answer as Cancel. The
        // item list belongs to the caller and is freed either way.
        if (SHGetPathFromIDListA(item, path)) chosen = std::string(path);
        CoTaskMemFree(item);
    }
    // S_FALSE, for COM already initialised, also counts as success and needs its matching call. A
    // failed initialisation must not be undone.
    if (SUCCEEDED(com)) CoUninitialize();
    return chosen;
}

bool startProgram(const std::string& path) {
    if (auto& hook = hookOf<StartProgramHook>()) return hook(path);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    // The path is the program itself, never parsed: quoted as its own first argument.
    std::string commandLine = "\"" + path + "\"";
    if (!CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    // Closing the handles does not end the new process; it gives up this program's hold on it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

}  // namespace platform::win32
