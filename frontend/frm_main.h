#pragma once
// Mirelund's one window: the root directory, the lists of directories and scripts,
// the 21 script-kind boxes, the commands and the progress area. The handlers gather
// what the user chose and call the scan and the batch; the window only displays.
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

#include "batch.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;

class frmMain : public QWidget {
    Q_OBJECT

public:
    // create makes the decompiler object on first use (by default the outside library).
    // Shows the start-up warning before returning, so before the window is first shown.
    explicit frmMain(mirelund::DecompilerFactory create = {}, QWidget* parent = nullptr);
    ~frmMain() override;

    // The controls, in the window's tab order where they take the focus.
    QLabel* lblHW2dir;
    QLineEdit* txtDir;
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
    QLabel* FileName;
    QLabel* lblDirCount;
    QListWidget* lstDir;
    QLabel* lblLuaCount;
    QListWidget* lstLua;
    QPushButton* cmdSelectAll;
    QPushButton* cmdDeselectAll;
    QLabel* lblConvert;
    std::array<QCheckBox*, 21> chk;
    QLabel* lblThanks;

    // Window-level state shared by the scan and the batch.
    std::unique_ptr<mirelund::ScriptDecompiler> Decompiler;
    std::int32_t BatchTotal = 0;

public slots:
    void cmdScan_Click();
    void cmdDecompile_Click();
    void cmdSelectAll_Click();
    void cmdDeselectAll_Click();
    void lstDir_Click();
    void cmdExit_Click();

private:
    void Form_Load();
    void buildControls();
    void setTabOrder();
    // The progress bar's range for a batch of count scripts, and its value after
    // script i; a one-script batch shows as empty, then full.
    void setProgressMaximum(int maximum);
    void setProgressValue(int value);

    mirelund::DecompilerFactory create_;
    bool singleStep_ = false;
};
