// Tarrock's About box on the Windows API, driven through its own messages under Wine.
#include <gtest/gtest.h>

#include <optional>

#include "about_box.h"
#include "controls.h"
#include "frm_about.h"
#include "registry.h"
#include "temp_dir.h"
#include "win32_driver.h"
#include "window.h"

namespace reg = platform::registry;
namespace win = platform::win32;

namespace {

// These tests open the real About box, drive it with window messages and key presses, then read
// results back from its controls and from the hooks, which record program starts and message
// boxes. A registry store of the tests' own is switched on around each test, so what System Info
// finds depends on the values a case puts there. The box is one shared instance reached through
// openInstance, so teardown destroys one still open; otherwise the next test's ShowAbout would
// return it with its old state.
class Win32About : public ::testing::Test {
protected:
    Win32Hooks hooks;
    void SetUp() override {
        reg::clearStore();
        reg::useStore(true);
    }
    void TearDown() override {
        if (frmAbout* box = frmAbout::openInstance()) box->destroy();
        reg::useStore(false);
        reg::clearStore();
    }
};

// Takes a width and height where RECT wants edges: rectOf(72, 16, 369, 33) gives right 441 and
// bottom 49.
RECT rectOf(int l, int t, int w, int h) { return RECT{l, t, l + w, t + h}; }
bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

TEST_F(Win32About, ControlsGeometryAndTexts) {
    frmAbout* box = frmAbout::ShowAbout();
    HWND w = box->hwnd();
    EXPECT_EQ(win::windowText(w), "About Tarrock");
    RECT client{};
    GetClientRect(w, &client);
    // A client rectangle starts at 0,0, so right and bottom are the width and height: 6735 / 15 =
    // 449 and 3630 / 15 = 242.
    EXPECT_EQ(client.right, 449);  // 6,735 x 3,630 twips
    EXPECT_EQ(client.bottom, 242);
    const LONG_PTR style = GetWindowLongPtrA(w, GWL_STYLE);
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
    EXPECT_TRUE(GetWindowLongPtrA(w, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
    EXPECT_NE(GetWindow(w, GW_OWNER), nullptr);  // owned by a hidden window: not in the task bar
    EXPECT_FALSE(IsWindowVisible(GetWindow(w, GW_OWNER)));

    // A null Text leaves that control's text out of the loop, and the two long labels are compared
    // after it; an empty string is still compared, so picIcon must have no text.
    const struct {
        HWND Control;
        RECT Pixels;  // twips / 15
        const char* Text;
    } controls[] = {
        {box->picIcon, rectOf(16, 16, 52, 52), ""},
        {box->Text1, rectOf(72, 16, 369, 33), "Tarrock"},
        {box->lblVersion, rectOf(70, 52, 369, 15), "Version 1.6.0"},
        {box->lblDescription, rectOf(70, 75, 369, 78), nullptr},
        {box->lblDisclaimer, rectOf(16, 175, 313, 55), nullptr},
        {box->cmdOK, rectOf(339, 175, 98, 23), "OK"},
        {box->cmdSysInfo, rectOf(340, 205, 97, 23), "&System Info..."},
    };
    for (const auto& c : controls) {
        EXPECT_TRUE(sameRect(win::controlRect(c.Control), c.Pixels)) << win::windowText(c.Control);
        if (c.Text) {
            EXPECT_EQ(win::windowText(c.Control), c.Text);
        }
    }
    EXPECT_EQ(win::windowText(box->lblDescription), aboutDescriptionText());
    EXPECT_NE(win::windowText(box->lblDescription).find("\r\n\r\n"), std::string::npos);
    EXPECT_EQ(win::windowText(box->lblDisclaimer), aboutDisclaimerText());
    EXPECT_TRUE(win::edit::isReadOnly(box->Text1));
    EXPECT_FALSE(GetWindowLongPtrA(box->Text1, GWL_STYLE) & WS_TABSTOP);
    LOGFONTA title{};
    // WM_GETFONT hands back the control's own font, so the test only reads it and must not delete
    // it.
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(box->Text1, WM_GETFONT, 0, 0)), sizeof title, &title);
    EXPECT_EQ(title.lfWeight, FW_BOLD);
    // 13.5 * 96 / 72 = 18; the minus sign asks for character height instead of cell height.
    EXPECT_EQ(title.lfHeight, -18);  // 13.5 points at 96 dots per inch
    EXPECT_NE(SendMessageA(box->picIcon, STM_GETICON, 0, 0), 0);
    EXPECT_TRUE(win::isDefaultButton(box->cmdOK));
    EXPECT_EQ(GetFocus(), box->cmdOK);
    // Tab goes from OK to System Info and back, past the title box.
    EXPECT_EQ(GetNextDlgTabItem(w, box->cmdOK, FALSE), box->cmdSysInfo);
    // The search wraps round at the end, so coming back to OK shows that these two are the only
    // tab stops.
    EXPECT_EQ(GetNextDlgTabItem(w, box->cmdSysInfo, FALSE), box->cmdOK);
    saveScreenshot(w, "about-win32");
}

TEST_F(Win32About, ShownOnceAndBroughtForward) {
    frmAbout* first = frmAbout::ShowAbout();
    EXPECT_EQ(frmAbout::ShowAbout(), first);
    EXPECT_TRUE(IsWindowVisible(first->hwnd()));
}

// OK, Enter, Esc and the close box all unload the box; the next About loads it afresh.
struct CloseCase {
    const char* Title;
    // Any other value is a virtual key code, sent to the System Info button rather than to OK.
    WORD Key;  // 0: OK clicked; 1: the close box
};
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.Title; }
// Win32About already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class Win32AboutCloses : public Win32About, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(Win32AboutCloses, AndLoadsAgainWithFreshTexts) {
    frmAbout* box = frmAbout::ShowAbout();
    // Marks this instance: a box that was merely hidden and shown again would still read "stale"
    // below.
    win::setWindowText(box->lblVersion, "stale");
    if (GetParam().Key == 0) win::click(box->cmdOK);
    else if (GetParam().Key == 1) SendMessageA(box->hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
    else pressKey(box->cmdSysInfo, GetParam().Key);
    win::processPendingMessages();
    EXPECT_EQ(frmAbout::openInstance(), nullptr);
    EXPECT_TRUE(hooks.Starts.empty());  // Enter on System Info would have started it
    frmAbout* again = frmAbout::ShowAbout();
    EXPECT_EQ(win::windowText(again->lblVersion), "Version 1.6.0");
}

INSTANTIATE_TEST_SUITE_P(Ways, Win32AboutCloses,
                         ::testing::Values(CloseCase{"Ok", 0}, CloseCase{"CloseBox", 1},
                                           CloseCase{"Escape", VK_ESCAPE}),
                         [](const auto& info) { return std::string(info.param.Title); });

TEST_F(Win32About, EnterPressesTheDefaultButton) {
    frmAbout* box = frmAbout::ShowAbout();
    pressKey(box->cmdOK, VK_RETURN);
    EXPECT_EQ(frmAbout::openInstance(), nullptr);
}

// What the registry holds, and what System Info then does.
struct SysInfoCase {
    const char* Title;
    // An empty optional means the value is not written at all, which differs from writing an empty
    // string.
    std::optional<std::string> MsinfoPath;  // "DIR" stands for the test directory
    std::optional<std::string> Location;
    bool MsinfoInLocation;
    bool StartsSucceed;
    std::vector<std::string> ExpectedStarts;
    bool ExpectMessage;
};
void PrintTo(const SysInfoCase& c, std::ostream* os) { *os << c.Title; }
class Win32SysInfo : public Win32About, public ::testing::WithParamInterface<SysInfoCase> {};

TEST_P(Win32SysInfo, FollowsTheRegistry) {
    const SysInfoCase& c = GetParam();
    TempDir dir;
    // Replaces the first "DIR" only, and returns text without it unchanged. The directory is known
    // only at run time, so the case table cannot hold real paths.
    auto expand = [&](std::string s) {
        if (auto at = s.find("DIR"); at != std::string::npos) s.replace(at, 3, dir.path());
        return s;
    };
    // The added '\0' becomes part of the data, as registry strings are normally stored with their
    // terminator counted.
    if (c.MsinfoPath) reg::setStoreValue(reg::kLocalMachine, kSysInfoKey, "PATH", reg::kTypeString, expand(*c.MsinfoPath) + '\0');
    if (c.Location)
        reg::setStoreValue(reg::kLocalMachine, kSysInfoLocationKey, "MSINFO", reg::kTypeString, expand(*c.Location) + '\0');
    if (c.MsinfoInLocation) writeFileBytes(dir.file("MSINFO32.EXE"), "MZ");
    // Must be set before the click, which is when the start is attempted.
    hooks.StartsSucceed = c.StartsSucceed;

    frmAbout* box = frmAbout::ShowAbout();
    win::click(box->cmdSysInfo);

    std::vector<std::string> expected;
    for (const std::string& s : c.ExpectedStarts) expected.push_back(expand(s));
    EXPECT_EQ(hooks.Starts, expected);
    std::vector<std::string> messages;
    if (c.ExpectMessage) messages.push_back("Tarrock|System Information Is Unavailable At This Time");
    EXPECT_EQ(hooks.Messages, messages);
    // Checked in every case, so the paths that find nothing or fail to start must close their keys
    // too.
    EXPECT_EQ(reg::storeOpenKeys(), 0);
    EXPECT_NE(frmAbout::openInstance(), nullptr);  // the box stays open
}

// FirstValueFailsToStart also puts MSINFO32.EXE in the second location, yet expects one start and
// the message: a failed start does not fall back to the second value. That value is used only when
// the first is absent, and then only if the program file exists there.
INSTANTIATE_TEST_SUITE_P(
    Cases, Win32SysInfo,
    ::testing::Values(SysInfoCase{"NothingNamed", {}, {}, false, true, {}, true},
                      // The first value wins, whether or not its program exists.
                      SysInfoCase{"FirstValue", "DIR\\gone.exe", "DIR", true, true, {"DIR\\gone.exe"}, false},
                      SysInfoCase{"FirstValueFailsToStart", "DIR\\gone.exe", "DIR", true, false, {"DIR\\gone.exe"}, true},
                      SysInfoCase{"SecondValueWithProgram", {}, "DIR", true, true, {"DIR\\MSINFO32.EXE"}, false},
                      SysInfoCase{"SecondValueWithoutProgram", {}, "DIR", false, true, {}, true}),
    [](const auto& info) { return std::string(info.param.Title); });
