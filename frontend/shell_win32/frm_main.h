#pragma once
// Mirelund's one window on the Windows API: the root directory, the lists of
// directories and scripts, the 21 script-kind boxes, the commands and the progress
// area. The twin of the Qt window beside it, a thin view of mirelund::WindowLogic: the
// handlers pass the user's clicks on, and the window shows the logic's state whenever
// it changes.
#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "window.h"
#include "window_logic.h"

class frmMain : public platform::win32::Window, private mirelund::WindowView {
public:
    // create makes the decompiler object on first use (by default the outside library).
    // Shows the start-up warning before returning, so before the window is first shown.
    explicit frmMain(mirelund::DecompilerFactory factory = {});
    ~frmMain() override;

    mirelund::WindowLogic& logic() { return *logic_; }

    // Control ids.
    enum : int {
        kDirId = 1001, kBrowseId, kScanId, kDecompileId, kProgressId, kExitId, kFrameId, kPercId, kPercentId,
        kFileNumId, kFNumId, kFNameId, kFileNameId, kDirCountId, kDirListId, kLuaCountId, kLuaListId, kSelectAllId,
        kDeselectAllId, kConvertId, kThanksId, kHW2dirId, kFirstKindId = 1100,
    };

    // The controls.
    HWND lblHW2dir = nullptr;
    HWND txtDir = nullptr;
    HWND cmdBrowse = nullptr;
    HWND cmdScan = nullptr;
    HWND cmdDecompile = nullptr;
    HWND Progress = nullptr;
    HWND cmdExit = nullptr;
    HWND fraProgress = nullptr;
    HWND lblPerc = nullptr;  // the six labels of the frame stand at the frame's place + theirs
    HWND Percent = nullptr;
    HWND lblFileNum = nullptr;
    HWND FNum = nullptr;
    HWND lblFName = nullptr;
    HWND FileName = nullptr;  // elides a long path in the middle, keeping the file name
    HWND lblDirCount = nullptr;
    HWND lstDir = nullptr;
    HWND lblLuaCount = nullptr;
    HWND lstLua = nullptr;
    HWND cmdSelectAll = nullptr;
    HWND cmdDeselectAll = nullptr;
    HWND lblConvert = nullptr;
    std::array<HWND, 21> chk{};
    HWND lblThanks = nullptr;

    void cmdBrowse_Click();
    void cmdScan_Click();
    void cmdDecompile_Click();
    void cmdSelectAll_Click();
    void cmdDeselectAll_Click();
    void lstDir_Click();
    void cmdExit_Click();

protected:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool onClose() override;

private:
    void buildControls();
    // Lays the texts out in the dialog face: labels and boxes grow into the free room
    // beside them to show their whole text, and where that is not enough the face is
    // made smaller, a pixel at a time, until every text fits.
    void applyFont();
    // Puts every control at its design place and widens those whose text needs it;
    // false when one does not fit.
    bool fitTexts();

    // mirelund::WindowView
    void stateChanged(unsigned changes) override;
    mirelund::MessageAnswer showMessage(const mirelund::Message& message) override;
    std::optional<std::string> chooseFolder(const std::string& title, const std::string& start) override;
    void eventsWaiting() override;

    std::unique_ptr<mirelund::WindowLogic> logic_;
    std::vector<std::pair<HWND, RECT>> designPlaces_;
    HFONT font_ = nullptr;
    HFONT boldFont_ = nullptr;
    HICON icon_ = nullptr;
    HICON smallIcon_ = nullptr;
    bool showing_ = false;  // the window is writing its own controls: their changes are not the user's
};
