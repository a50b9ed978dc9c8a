#include "app/AppDelegate.h"
#include "platform/desktop/DesktopUrlOpener.h"
#include "platform/desktop/NamedImages.h"
#include "settings/SettingsKeys.h"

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

    DesktopUrlOpener opener;
    UrlOpener::setShared(&opener);
    SettingsKeys::registerAll();
    AppDelegate delegate(AppDelegate::defaultServices());
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    return app.exec();
}
