// Another process on the synced settings file, for the mirror's tests.
//   cloud_writer <file> loop      writes 1,000 times through the key-value file, printing each
//                                 count once written
//   cloud_writer <file> replace   puts standard input in place of the file at once, as a sync
//                                 client does
#include "platform/KeyValueFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QSaveFile>
#include <QTextStream>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3)
        return 2;
    const QString &path = arguments.at(1);

    if (arguments.at(2) == QLatin1String("replace")) {
        QFile input;
        if (!input.open(stdin, QIODevice::ReadOnly))
            return 1;
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(input.readAll());
        return file.commit() ? 0 : 1;
    }

    KeyValueFile file(path);
    QTextStream out(stdout);
    QJsonArray filler;
    for (int i = 0; i < 300; ++i)
        filler.append(QStringLiteral("coin-%1").arg(i));
    for (int i = 0; i < 1000; ++i) {
        if (!file.setValues(
                {{QStringLiteral("counter"), i}, {QStringLiteral("favorite_coins"), filler}}))
            return 1;
        out << i << '\n';
        out.flush();
    }
    return 0;
}
