#pragma once
// Mirelund's one window on Qt: the root directory, the lists of directories and scripts,
// the 21 script-kind boxes, the commands and the progress area. A thin view of
// mirelund::WindowLogic: the handlers pass the user's clicks on, and the window shows
// the logic's state whenever it changes.
#include <QWidget>
#include <array>
#include <memory>

#include "window_logic.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

class frmMain : public QWidget, private mirelund::WindowView {
    Q_OBJECT

public:
    // create makes the decompiler object on first use (by default the outside library).
    // Shows the start-up warning before returning, so before the window is first shown.
    explicit frmMain(mirelund::DecompilerFactory create = {}, QWidget* parent = nullptr);
    ~frmMain() override;

    mirelund::WindowLogic& logic() { return *logic_; }

    // Lays the texts out in font f: labels and boxes grow into the free room beside
    // them to show their whole text, and where that is not enough the font is made
    // smaller, a pixel at a time, until every text fits.
    void applyFont(const QFont& f);

    // The controls, in the window's tab order where they take the focus.
    QLabel* lblHW2dir;
    QLineEdit* txtDir;
    QPushButton* cmdBrowse;
    QPushButton* cmdScan;
    QPushButton* cmdDecompile;
    QProgressBar* Progress;
    QPushButton* cmdExit;
    QGroupBox* fraProgress;
    QLabel* lblPerc;
    QLabel* Percent;
    QLabel* lblFileNum;
    QLabel* FNum;
    QLabel* lblFName;
    QLabel* FileName;  // shows its text elided in the middle when it is too long
    QLabel* lblDirCount;
    QListWidget* lstDir;
    QLabel* lblLuaCount;
    QListWidget* lstLua;
    QPushButton* cmdSelectAll;
    QPushButton* cmdDeselectAll;
    QLabel* lblConvert;
    std::array<QCheckBox*, 21> chk;
    QLabel* lblThanks;

public slots:
    void cmdBrowse_Click();
    void cmdScan_Click();
    void cmdDecompile_Click();
    void cmdSelectAll_Click();
    void cmdDeselectAll_Click();
    void lstDir_Click();
    void cmdExit_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void setTabOrder();
    // Widens the controls to their texts in the current font; false when one does not fit.
    bool fitTexts();

    // mirelund::WindowView
    void stateChanged(unsigned changes) override;
    mirelund::MessageAnswer showMessage(const mirelund::Message& message) override;
    std::optional<std::string> chooseFolder(const std::string& title, const std::string& start) override;
    void eventsWaiting() override;

    std::unique_ptr<mirelund::WindowLogic> logic_;
};
