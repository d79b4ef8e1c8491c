#include "dialogs.h"

#include <shlobj.h>

#include "controls.h"
#include "errors.h"
#include "window.h"

namespace platform::win32 {
namespace {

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

namespace {

// An OK box with a list below its text, in a read-only edit control that scrolls.
class DetailsBox : public Window {
public:
    DetailsBox(HWND owner, const MessageBoxRequest& request) {
        const int width = twips(7200), margin = twips(120), buttonWidth = twips(1215), buttonHeight = twips(345);
        // The text's height as it wraps in the box's width.
        RECT textRect{0, 0, width - 2 * margin, 0};
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, dialogFont());
        DrawTextA(dc, request.Text.c_str(), -1, &textRect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        const int textHeight = textRect.bottom, listHeight = twips(2400);
        WindowSpec spec;
        spec.ClassName = "TarrockDetailsBox";
        spec.Caption = request.Title;
        spec.Style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
        spec.ExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
        spec.ClientWidth = width;
        spec.ClientHeight = margin * 4 + textHeight + listHeight + buttonHeight;
        spec.Centred = true;
        spec.Owner = owner;
        create(spec);
        std::string details;
        for (const std::string& line : request.Details) details += line + "\r\n";
        ok_ = createControl(hwnd(), WC_BUTTONA, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0,
                            pixelRect(width - margin - buttonWidth, margin * 3 + textHeight + listHeight, buttonWidth,
                                      buttonHeight),
                            IDOK);
        createControl(hwnd(), WC_EDITA, details, ES_MULTILINE | ES_READONLY | WS_VSCROLL | ES_AUTOVSCROLL | WS_TABSTOP,
                      WS_EX_CLIENTEDGE, pixelRect(margin, margin * 2 + textHeight, width - 2 * margin, listHeight), 2);
        createControl(hwnd(), WC_STATICA, request.Text, SS_LEFT | SS_NOPREFIX, 0,
                      pixelRect(margin, margin, width - 2 * margin, textHeight), 3);
        onCommand(IDOK, [this] { destroy(); });
        onCommand(IDCANCEL, [this] { destroy(); });
        setDialogKeys(IDOK, IDCANCEL);
    }

    // Shows the box and handles messages until it is closed, the owner disabled meanwhile.
    void run(HWND owner) {
        const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
        if (ownerWasEnabled) EnableWindow(owner, FALSE);
        show();
        SetFocus(ok_);
        MSG msg;
        while (exists()) {
            const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
            if (got <= 0) {
                if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));  // for the program's loop
                break;
            }
            if (Window::translate(msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (ownerWasEnabled) EnableWindow(owner, TRUE);
        if (owner) SetActiveWindow(owner);
    }

private:
    HWND ok_ = nullptr;
};

}  // namespace

MessageAnswer messageBox(HWND owner, const MessageBoxRequest& request) {
    if (auto& hook = hookOf<MessageBoxHook>()) return hook(request);
    if (!request.Details.empty() && request.Buttons == MessageButtons::Ok) {
        DetailsBox box(owner, request);
        box.run(owner);
        return MessageAnswer::Ok;
    }
    UINT type = owner ? 0u : static_cast<UINT>(MB_TASKMODAL);
    if (request.Buttons == MessageButtons::YesNo)
        type |= MB_YESNO | (request.Default == MessageAnswer::No ? MB_DEFBUTTON2 : MB_DEFBUTTON1);
    else
        type |= MB_OK;
    const int answer = MessageBoxA(owner, request.Text.c_str(), request.Title.c_str(), type);
    if (request.Buttons == MessageButtons::Ok) return MessageAnswer::Ok;
    return answer == IDYES ? MessageAnswer::Yes : MessageAnswer::No;
}

std::vector<FilterPair> filterPairs(std::string_view filter) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (from <= filter.size()) {
        const std::size_t bar = filter.find('|', from);
        const std::size_t end = bar == std::string_view::npos ? filter.size() : bar;
        parts.emplace_back(filter.substr(from, end - from));
        if (bar == std::string_view::npos) break;
        from = bar + 1;
    }
    std::vector<FilterPair> out;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) out.push_back({parts[i], parts[i + 1]});
    return out;
}

void OpenFileDialog::ShowOpen(HWND owner) {
    OpenDialogRequest request{DialogTitle, filterPairs(Filter), FilterIndex, Flags};
    std::optional<std::string> chosen;
    if (auto& hook = hookOf<OpenDialogHook>()) {
        chosen = hook(request);
    } else {
        // The filter as the dialog takes it: each description and pattern ends in NUL,
        // the list in a second NUL.
        std::string filter;
        for (const FilterPair& p : request.Filters) {
            filter += p.Description;
            filter += '\0';
            filter += p.Patterns;
            filter += '\0';
        }
        filter += '\0';
        std::string file(32768, '\0');
        OPENFILENAMEA ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = owner;
        ofn.lpstrFilter = filter.c_str();
        ofn.nFilterIndex = static_cast<DWORD>(FilterIndex);
        ofn.lpstrFile = file.data();
        ofn.nMaxFile = static_cast<DWORD>(file.size());
        ofn.lpstrTitle = DialogTitle.empty() ? nullptr : DialogTitle.c_str();
        ofn.Flags = static_cast<DWORD>(Flags) | OFN_EXPLORER | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
        if (GetOpenFileNameA(&ofn)) {
            chosen = std::string(file.c_str());
        } else if (const DWORD error = CommDlgExtendedError(); error != 0) {
            throw AppError("the open dialog failed (error " + std::to_string(error) + ")");
        }
    }
    if (!chosen) {
        FileName.clear();
        if (CancelError) throw platform::CancelError();
        return;
    }
    FileName = *chosen;
}

std::optional<std::string> chooseFolder(HWND owner, const FolderDialogRequest& request) {
    if (auto& hook = hookOf<FolderDialogHook>()) return hook(request);
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    BROWSEINFOA info{};
    info.hwndOwner = owner;
    info.lpszTitle = request.Title.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    // Opens at the start folder once the dialog is there.
    info.lpfn = [](HWND dialog, UINT message, LPARAM, LPARAM data) -> int {
        if (message == BFFM_INITIALIZED && data) SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, data);
        return 0;
    };
    info.lParam = request.StartFolder.empty() ? 0 : reinterpret_cast<LPARAM>(request.StartFolder.c_str());
    std::optional<std::string> chosen;
    if (PIDLIST_ABSOLUTE item = SHBrowseForFolderA(&info)) {
        char path[MAX_PATH] = {};
        if (SHGetPathFromIDListA(item, path)) chosen = std::string(path);
        CoTaskMemFree(item);
    }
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
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

}  // namespace platform::win32
