#pragma once
// Menu bars built from a table, with their keyboard shortcuts as an accelerator table.
#include <functional>
#include <string>
#include <vector>

#include "win32.h"

namespace platform::win32 {

struct MenuCommand {
    int Id = 0;
    std::string Caption;  // "&Open"; the shortcut's name is shown after a tab
    BYTE Modifiers = 0;   // FCONTROL, FSHIFT, FALT (FVIRTKEY is added)
    WORD Key = 0;         // a virtual key ('O'), 0 for none
};

struct MenuSpec {
    std::string Caption;  // "&File"
    std::vector<MenuCommand> Items;
};

// The menu bar; the caller gives it to the window, which destroys it with itself.
HMENU createMenuBar(const std::vector<MenuSpec>& menus);
// A popup menu of the items (a context menu); the caller destroys it.
HMENU createPopupMenu(const std::vector<MenuCommand>& items);
// The shortcuts of every item that has one; kept for the program's life.
HACCEL createAccelerators(const std::vector<MenuSpec>& menus);
// "Ctrl+O" for Control and 'O'.
std::string shortcutText(BYTE modifiers, WORD key);

// An item of a menu (by command id, in any submenu).
std::string menuItemText(HMENU menu, int id);
bool isMenuItemChecked(HMENU menu, int id);
void setMenuItemChecked(HMENU menu, int id, bool checked);
bool isMenuItemEnabled(HMENU menu, int id);
void setMenuItemEnabled(HMENU menu, int id, bool enabled);

// The menu bar as "&File: &Open\tCtrl+O, E&xit; &Options: ..." (for tests).
std::string describeMenuBar(HMENU bar);
// A popup menu's items as "&Open\tCtrl+Enter, -, &Save..." (for tests).
std::string describeMenu(HMENU popup);

// Shows a popup menu (a context menu) at a point of the screen and hands the command
// chosen to owner as WM_COMMAND; returns it, 0 when none was chosen. While a hook is
// set, the hook answers with the command (0: the menu was dismissed) instead.
int showPopupMenu(HMENU menu, HWND owner, POINT screen);
using PopupMenuHook = std::function<int(HMENU menu, POINT screen)>;
void setPopupMenuHook(PopupMenuHook hook);

}  // namespace platform::win32
