#pragma once
// The one seam between the engine (readers, tree, extractors) and whoever shows it:
// the window implements it with widgets, tarrock-cli with the terminal, the tests
// with a recorder. Every text is bytes of code page 1252.
#include <string_view>

#include "keyed_tree.h"

class ViewerPorts {
public:
    virtual ~ViewerPorts() = default;

    // The log box: empty it; append one line (the line's CR LF is the port's).
    virtual void clearLog() = 0;
    virtual void appendLog(std::string_view line) = 0;

    // The "Debug to File" switch as it stands now; read on every debug line.
    virtual bool debugToFile() const = 0;

    // The catalogue tree.
    virtual platform::KeyedTree& tree() = 0;

    // The progress bar.
    virtual void setProgressRange(int minimum, int maximum) = 0;
    virtual void setProgressValue(int value) = 0;

    // The status bar's one text.
    virtual void setStatusText(std::string_view text) = 0;

    // Toolbar buttons 5 and 6 ("SaveSelected", "SaveAll").
    virtual void setSaveButtonsEnabled(bool enabled) = 0;

    // A modal message box with an OK button only, no icon, the program's title.
    virtual void showMessage(std::string_view text) = 0;

    // Lets pending window events run (a long command calls it between directories).
    virtual void yield() = 0;
};
