#pragma once
// Tarrock's About box on the Windows API: the program's picture, title and version,
// the credits, an OK button and a System Info button that starts the
// system-information program. One box at a time, shown modelessly and owned by no
// window of the program (it stays when the main window closes).
#include <cstdint>
#include <memory>
#include <string>

#include "window.h"

class frmAbout : public platform::win32::Window {
public:
    // Loads and shows the box when it is not open (centred, texts built afresh),
    // otherwise brings the open one forward. Returns the box.
    static frmAbout* ShowAbout();
    // The open box, or nullptr.
    static frmAbout* openInstance();

    // Starts the program the registry names, or shows "System Information Is
    // Unavailable At This Time" (see startSysInfo).
    void StartSysInfo();
    // Reads one registry value as text (platform::registry::getKeyValue).
    static bool GetKeyValue(std::int32_t KeyRoot, const std::string& KeyName, const std::string& SubKeyRef,
                            std::string& KeyVal);

    // Control ids: OK is the box's default and cancel button.
    static constexpr int kOkId = IDOK;
    static constexpr int kSysInfoId = 101;

    // The controls, placed in twips.
    HWND picIcon = nullptr;
    HWND Text1 = nullptr;
    HWND lblVersion = nullptr;
    HWND lblDescription = nullptr;
    HWND lblDisclaimer = nullptr;
    HWND cmdOK = nullptr;
    HWND cmdSysInfo = nullptr;

    ~frmAbout() override;

protected:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    frmAbout();
    void Form_Load();
    void cmdOK_Click();
    void cmdSysInfo_Click();
    // Line1 (1) and Line1 (0), the etched separator.
    void paintLines(HDC dc);

    HFONT titleFont_ = nullptr;
    HICON picture_ = nullptr;
};
