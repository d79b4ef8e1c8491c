// Mirelund: scans a tree of extracted game data for compiled Lua scripts of the kinds
// ticked and hands them, one by one, to the decompiler library.
#include <QApplication>

#include "frm_main.h"
#include "mirelund_picture.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(mirelundPicture(64)));
    frmMain window;  // shows the start-up warning first
    window.show();
    return app.exec();
}
