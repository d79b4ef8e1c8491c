#include "dialogs.h"

#include "errors.h"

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

MessageAnswer messageBox(HWND owner, const MessageBoxRequest& request) {
    if (auto& hook = hookOf<MessageBoxHook>()) return hook(request);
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
