#include <QApplication>
#include <string_view>

#include "frm_big.h"
#include "icons.h"
#include "smoke_test.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarrock"));
    QApplication::setWindowIcon(QIcon(programPicture(64)));
    if (argc == 3 && std::string_view(argv[1]) == "--smoke-test") return runSmokeTest(QString::fromLocal8Bit(argv[2]));
    auto* window = new frmBIG;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return app.exec();
}
