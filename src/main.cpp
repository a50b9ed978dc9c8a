#include "app/AppDelegate.h"
#include "app/ProductionServices.h"
#include "platform/TerminationSignals.h"
#include "platform/desktop/ContextMenuKey.h"
#include "platform/desktop/NamedImages.h"

#include <QApplication>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmore"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLMORE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quillmore"));
    QApplication::setWindowIcon(NamedImages::applicationIcon());
    // A panel program: closing a window never ends it.
    QApplication::setQuitOnLastWindowClosed(false);

    // The user's language when the program has it; the English texts are the sources.
    QTranslator translator;
    if (translator.load(QLocale(), QStringLiteral("quillmore"), QStringLiteral("_"),
                        QStringLiteral(":/i18n")))
        QApplication::installTranslator(&translator);
    // Shift+F10 opens context menus on keyboards without a Menu key.
    const ContextMenuKey contextMenuKey;
    // Terminated, the program leaves the event loop and ends normally.
    const TerminationSignals termination([] { QCoreApplication::quit(); });

    const ProductionServices production;
    AppDelegate delegate(production.appDelegateServices());
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    return app.exec();
}
