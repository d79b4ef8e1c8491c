// Mirelund: scans a tree of extracted game data for compiled Lua scripts of the kinds
// ticked and hands them, one by one, to the decompiler library.
#include <QApplication>

#include "frm_main.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    frmMain window;  // shows the start-up warning first
    window.show();
    return app.exec();
}
