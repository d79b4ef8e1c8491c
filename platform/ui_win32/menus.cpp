/*
 * Turns tables of commands into Win32 menus and a matching accelerator table, and reads or changes
 * the items afterwards. The same MenuSpec list feeds createMenuBar() and createAccelerators(), so
 * the shortcut shown beside an item and the key that triggers it come from one entry. Both deliver
 * the item's Id as a command, and showPopupMenu() sends its choice to the owner in the same form.
 * The describe functions write a menu out as one line of text.
 */
#include "menus.h"

#include "errors.h"

namespace platform::win32 {

std::string shortcutText(BYTE modifiers, WORD key) {
    std::string s;
    // The prefixes have a fixed order whatever the bits: FSHIFT | FCONTROL with 'S' gives
    // "Ctrl+Shift+S". For function keys, VK_F5 lies 4 after VK_F1, and adding 1 gives "F5".
    if (modifiers & FCONTROL) s += "Ctrl+";
    if (modifiers & FSHIFT) s += "Shift+";
    if (modifiers & FALT) s += "Alt+";
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) s += static_cast<char>(key);
    else if (key >= VK_F1 && key <= VK_F12) s += "F" + std::to_string(key - VK_F1 + 1);
    else if (key == VK_DELETE) s += "Del";
    else if (key == VK_RETURN) s += "Enter";
    else if (key == VK_ESCAPE) s += "Esc";
    return s;
}

HMENU createPopupMenu(const std::vector<MenuCommand>& items) {
    HMENU popup = CreatePopupMenu();
    if (!popup) throw AppError("cannot create a menu");
    for (const MenuCommand& item : items) {
        // Id 0 marks a separator, so no command can use it; showPopupMenu() also returns 0 for no
        // choice.
        if (item.Id == 0) {
            AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        std::string caption = item.Caption;
        // The tab puts the shortcut in the menu's right-hand column. This is only text; the key
        // itself works through the accelerator table.
        if (item.Key) caption += "\t" + shortcutText(item.Modifiers, item.Key);
        AppendMenuA(popup, MF_STRING, static_cast<UINT_PTR>(item.Id), caption.c_str());
    }
    return popup;
}

HMENU createMenuBar(const std::vector<MenuSpec>& menus) {
    HMENU bar = CreateMenu();
    if (!bar) throw AppError("cannot create a menu");
    for (const MenuSpec& m : menus)
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(createPopupMenu(m.Items)), m.Caption.c_str());
    return bar;
}

HACCEL createAccelerators(const std::vector<MenuSpec>& menus) {
    std::vector<ACCEL> table;
    for (const MenuSpec& m : menus)
        for (const MenuCommand& item : m.Items)
            if (item.Key)
                table.push_back({static_cast<BYTE>(item.Modifiers | FVIRTKEY), item.Key, static_cast<WORD>(item.Id)});
    // A null result here means that no item has a shortcut.
    if (table.empty()) return nullptr;
    return CreateAcceleratorTableA(table.data(), static_cast<int>(table.size()));
}

std::string menuItemText(HMENU menu, int id) {
    char buffer[256] = {};
    const int n = GetMenuStringA(menu, static_cast<UINT>(id), buffer, sizeof buffer, MF_BYCOMMAND);
    return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

bool isMenuItemChecked(HMENU menu, int id) {
    return (GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND) & MF_CHECKED) != 0;
}

void setMenuItemChecked(HMENU menu, int id, bool checked) {
    CheckMenuItem(menu, static_cast<UINT>(id), MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

bool isMenuItemEnabled(HMENU menu, int id) {
    // For an unknown id GetMenuState returns -1, which has every bit set, so the item counts as
    // disabled.
    return (GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) == 0;
}

void setMenuItemEnabled(HMENU menu, int id, bool enabled) {
    EnableMenuItem(menu, static_cast<UINT>(id), MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

std::string describeMenu(HMENU popup) {
    std::string out;
    char buffer[256];
    // Goes by position, because separators have no id of their own to ask by. A null popup counts
    // as empty.
    for (int j = 0, m = popup ? GetMenuItemCount(popup) : 0; j < m; ++j) {
        if (j) out += ", ";
        if (GetMenuState(popup, static_cast<UINT>(j), MF_BYPOSITION) & MF_SEPARATOR) {
            out += "-";
            continue;
        }
        // Emptied first, so a failed call adds nothing instead of the previous item's text.
        buffer[0] = '\0';
        GetMenuStringA(popup, static_cast<UINT>(j), buffer, sizeof buffer, MF_BYPOSITION);
        out += buffer;
    }
    return out;
}

std::string describeMenuBar(HMENU bar) {
    std::string out;
    char buffer[256];
    for (int i = 0, n = GetMenuItemCount(bar); i < n; ++i) {
        if (i) out += "; ";
        GetMenuStringA(bar, static_cast<UINT>(i), buffer, sizeof buffer, MF_BYPOSITION);
        out += buffer;
        out += ":";
        // An entry without a submenu gives a null handle here and ends up as its caption and a
        // colon.
        const std::string items = describeMenu(GetSubMenu(bar, i));
        if (!items.empty()) out += " " + items;
    }
    return out;
}

namespace {
PopupMenuHook& popupMenuHook() {
    // Created on first use, so it exists however early a hook is set. An empty function brings the
    // real menu back.
    static PopupMenuHook hook;
    return hook;
}
}  // namespace

void setPopupMenuHook(PopupMenuHook hook) { popupMenuHook() = std::move(hook); }

int showPopupMenu(HMENU menu, HWND owner, POINT screen) {
    // TPM_RETURNCMD makes Windows return the command instead of sending it, so a real choice and a
    // hook's answer take the same path below. The owner has handled the command by the time this
    // function returns.
    const int chosen = popupMenuHook() ? popupMenuHook()(menu, screen)
                                       : static_cast<int>(TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD,
                                                                         screen.x, screen.y, 0, owner, nullptr));
    if (chosen) SendMessageA(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return chosen;
}

}  // namespace platform::win32
