#include "app/AppDelegate.h"
#include "app/ProductionServices.h"
#include "platform/TerminationSignals.h"
#include "platform/desktop/ContextMenuKey.h"
#include "platform/desktop/NamedImages.h"

#include <QApplication>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool isSet(const char *variable) {
    const char *value = std::getenv(variable);
    return value && *value;
}

// Whether Qt has a display to connect to, or was told which platform to use (a virtual one, say).
// Without either it would end with an abort, after a line that does not say what is missing.
bool hasDisplay(int argc, char *argv[]) {
    if (isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM"))
        return true;
    for (int i = 1; i < argc; ++i) {
        for (const char *option : {"-platform", "--platform", "-display", "--display"}) {
            if (std::strcmp(argv[i], option) == 0)
                return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char *argv[]) {
    if (!hasDisplay(argc, argv)) {
        std::fputs("quillmore: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): it runs "
                   "in a graphical session, with a panel that shows status items or a tray\n",
                   stderr);
        return EXIT_FAILURE;
    }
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
