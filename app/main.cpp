// Program entry: shows the console's window and runs its event loop.

#include "look.h"
#include "monitorfrm.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pelx-console"));
    QApplication::setApplicationVersion(QStringLiteral(PELX_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("pelx-console"));
    pelx::look::InstallChineseFonts();

    pelx::Monitorfrm window;
    window.show();
    return QApplication::exec();
}
