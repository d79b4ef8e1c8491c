#include <QApplication>

#include "frm_big.h"
#include "icons.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarrock"));
    QApplication::setWindowIcon(QIcon(programPicture(64)));
    auto* window = new frmBIG;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return app.exec();
}
