#pragma once
// Tarrock's About box: the program's picture, title and version, the credits, an OK
// button and a System Info button that starts the system-information program.
// One box at a time, shown modelessly with no owner window.
#include <QDialog>
#include <cstdint>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

class frmAbout : public QDialog {
    Q_OBJECT

public:
    // Loads and shows the box when it is not open (centred, texts built afresh),
    // otherwise brings the open one forward. Returns the box.
    static frmAbout* ShowAbout();
    // The open box, or nullptr.
    static frmAbout* openInstance();

    // Finds and starts the system-information program: the program the registry names
    // under "Shared Tools\MSINFO", else MSINFO32.EXE in the directory named under
    // "Shared Tools Location"; off Windows, when the registry names neither, the
    // first kSysInfoProgram on the PATH. Anything else shows "System Information Is
    // Unavailable At This Time".
    void StartSysInfo();

    // Reads the value SubKeyRef of the key KeyName below the root KeyRoot as text into
    // KeyVal: a text value up to its first NUL, a 32-bit value as "&h" and its
    // hexadecimal digits; another type leaves KeyVal as it was. Returns false, with
    // KeyVal emptied, when the key or the value cannot be read. The key is always closed.
    static bool GetKeyValue(std::int32_t KeyRoot, const std::string& KeyName, const std::string& SubKeyRef,
                            std::string& KeyVal);

    // The program looked for on the PATH off Windows.
    static constexpr const char* kSysInfoProgram = "hardinfo";

    // The controls, positioned in twips / 15 = pixels.
    QLabel* picIcon = nullptr;
    QLineEdit* Text1 = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblDescription = nullptr;
    QLabel* lblDisclaimer = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdSysInfo = nullptr;

protected:
    // Draws Line1 (1) and Line1 (0), the etched separator.
    void paintEvent(QPaintEvent* event) override;

private:
    frmAbout();
    void Form_Load();
    void cmdOK_Click();
    void cmdSysInfo_Click();
};
