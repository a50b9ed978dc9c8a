#include "market/DataCenter.h"
#include "settings/SettingsKeys.h"

#include <QCoreApplication>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quillmore"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLMORE_VERSION));

    SettingsKeys::registerAll();
    DataCenter::shared();
    return app.exec();
}
