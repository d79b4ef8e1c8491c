#pragma once
// A toolbar docked at the top of its window, its buttons showing pictures of an image
// list and their tool tips; each button sends its command id as a menu item does.
#include <string>
#include <vector>

#include "win32.h"

namespace platform::win32 {

struct ToolbarButton {
    int Id = 0;     // 0: a separator
    int Image = 0;  // index into the image list
    std::string ToolTip;
};

class Toolbar {
public:
    Toolbar() = default;
    // Creates the toolbar on parent with the given image list (kept by the caller).
    Toolbar(HWND parent, int id, HIMAGELIST images, const std::vector<ToolbarButton>& buttons);
    HWND hwnd() const { return toolbar_; }

    bool isEnabled(int id) const;
    void setEnabled(int id, bool enabled);
    // Buttons in order, separators with Id 0 (for tests).
    std::vector<ToolbarButton> buttons() const;
    // The tool tip of command id: what the window answers the tool tip control with.
    std::string toolTip(int id) const;
    // Follows the parent's new width (call from its WM_SIZE).
    void parentResized();
    // Answers the tool tip control's question for a button's text (TTN_GETDISPINFOA or W).
    LRESULT answerToolTip(NMHDR& header) const;

private:
    HWND toolbar_ = nullptr;
    std::vector<ToolbarButton> buttons_;
};

// An image list of size x size pictures from icon resources of the program, by name,
// in order; pictures that cannot be loaded stay empty.
HIMAGELIST imageListFromIcons(const std::vector<std::string>& resourceNames, int size);

}  // namespace platform::win32
