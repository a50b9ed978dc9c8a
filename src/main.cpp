#include "app/AppDelegate.h"
#include "app/ProductionServices.h"
#include "platform/desktop/NamedImages.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmore"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLMORE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quillmore"));
    QApplication::setWindowIcon(NamedImages::applicationIcon());
    // A panel program: closing a window never ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    const ProductionServices production;
    AppDelegate delegate(production.appDelegateServices());
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    return app.exec();
}
