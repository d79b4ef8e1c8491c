/*
 * Wraps the common toolbar control and builds image lists for it from icon resources. The
 * constructor hands the buttons to the control and keeps a copy in buttons_, which later supplies
 * the tool tips. Those take a round trip: the tool tip control sends WM_NOTIFY to the parent
 * window, and the parent is expected to pass the header to answerToolTip(). toolTip() sends the
 * same question itself, so it depends on that routing too.
 */
#include "toolbar.h"

#include "errors.h"

namespace platform::win32 {

Toolbar::Toolbar(HWND parent, int id, HIMAGELIST images, const std::vector<ToolbarButton>& buttons)
    : buttons_(buttons) {
    // Must come first, because it registers the window class that CreateWindowExA asks for.
    initCommonControls();
    toolbar_ = CreateWindowExA(0, TOOLBARCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TBSTYLE_FLAT |
                                                            TBSTYLE_TOOLTIPS | CCS_TOP,
                               0, 0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               GetModuleHandleA(nullptr), nullptr);
    if (!toolbar_) throw AppError("cannot create the toolbar");
    // Tells the control which version of TBBUTTON is in use; it has to arrive before any button is
    // added.
    SendMessageA(toolbar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageA(toolbar_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    std::vector<TBBUTTON> tb;
    for (const ToolbarButton& b : buttons_) {
        TBBUTTON t{};
        if (b.Id == 0) {
            t.fsStyle = BTNS_SEP;
        } else {
            t.iBitmap = b.Image;
            t.idCommand = b.Id;
            t.fsState = TBSTATE_ENABLED;
            t.fsStyle = BTNS_BUTTON;
            // -1 stands for no label; 0 would be the index of a string in the control's list.
            t.iString = -1;
        }
        tb.push_back(t);
    }
    SendMessageA(toolbar_, TB_ADDBUTTONSA, tb.size(), reinterpret_cast<LPARAM>(tb.data()));
    SendMessageA(toolbar_, TB_AUTOSIZE, 0, 0);
}

bool Toolbar::isEnabled(int id) const { return SendMessageA(toolbar_, TB_ISBUTTONENABLED, id, 0) != 0; }

void Toolbar::setEnabled(int id, bool enabled) {
    SendMessageA(toolbar_, TB_ENABLEBUTTON, id, MAKELPARAM(enabled ? TRUE : FALSE, 0));
}

std::vector<ToolbarButton> Toolbar::buttons() const {
    std::vector<ToolbarButton> out;
    const int n = static_cast<int>(SendMessageA(toolbar_, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        TBBUTTON t{};
        SendMessageA(toolbar_, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&t));
        // BTNS_BUTTON is 0 and BTNS_SEP a bit of its own, so testing the bit tells the two apart.
        // The buttons are read from the control and not from buttons_, so the result shows what it
        // really holds.
        if (t.fsStyle & BTNS_SEP) out.push_back({0, 0, ""});
        else out.push_back({t.idCommand, t.iBitmap, toolTip(t.idCommand)});
    }
    return out;
}

std::string Toolbar::toolTip(int id) const {
    // Asked the way the tool tip control asks the window.
    NMTTDISPINFOA info{};
    info.hdr.hwndFrom = reinterpret_cast<HWND>(SendMessageA(toolbar_, TB_GETTOOLTIPS, 0, 0));
    info.hdr.idFrom = static_cast<UINT_PTR>(id);
    info.hdr.code = TTN_GETDISPINFOA;
    SendMessageA(GetParent(toolbar_), WM_NOTIFY, id, reinterpret_cast<LPARAM>(&info));
    // The structure starts zeroed, so if the parent does not answer, the pointer is null and the
    // empty szText is returned.
    if (info.lpszText) return info.lpszText;
    return info.szText;
}

LRESULT Toolbar::answerToolTip(NMHDR& header) const {
    for (const ToolbarButton& b : buttons_) {
        // Separators are passed over, so a question with id 0 gets no text.
        if (b.Id == 0 || static_cast<UINT_PTR>(b.Id) != header.idFrom) continue;
        // The caller must pass only the two TTN_GETDISPINFO codes, since anything but the wide one
        // is treated as the 8-bit structure. The casts work because NMHDR is the first member of
        // both.
        if (header.code == TTN_GETDISPINFOW) {
            auto& info = reinterpret_cast<NMTTDISPINFOW&>(header);
            const int n = MultiByteToWideChar(CP_ACP, 0, b.ToolTip.c_str(), -1, info.szText,
                                              static_cast<int>(sizeof info.szText / sizeof info.szText[0]));
            // A failed conversion can leave the buffer without a terminator, so it is made an
            // empty string.
            if (n == 0) info.szText[0] = L'\0';
            info.lpszText = info.szText;
            info.hinst = nullptr;
        } else {
            auto& info = reinterpret_cast<NMTTDISPINFOA&>(header);
            // Points into buttons_ without copying, so the text is valid only as long as this
            // object keeps it.
            info.lpszText = const_cast<char*>(b.ToolTip.c_str());
            info.hinst = nullptr;
        }
    }
    return 0;
}

void Toolbar::parentResized() { SendMessageA(toolbar_, TB_AUTOSIZE, 0, 0); }

HIMAGELIST imageListFromIcons(const std::vector<std::string>& resourceNames, int size) {
    HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, static_cast<int>(resourceNames.size()), 0);
    // Adds exactly one picture for each name, so a name's position is its image index, as
    // ToolbarButton::Image expects.
    for (const std::string& name : resourceNames) {
        auto icon = static_cast<HICON>(
            LoadImageA(GetModuleHandleA(nullptr), name.c_str(), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
        if (icon) {
            // The list takes a copy of the picture, so the icon can be destroyed right away.
            ImageList_AddIcon(list, icon);
            DestroyIcon(icon);
        } else {
            // Keeps the indexes of the pictures after it.
            HBITMAP blank = CreateBitmap(size, size, 1, 32, nullptr);
            ImageList_Add(list, blank, nullptr);
            DeleteObject(blank);
        }
    }
    return list;
}

}  // namespace platform::win32
