#include "TestEnvironment.h"
#include "platform/desktop/NamedImages.h"
#include "platform/desktop/SystemStatusItem.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTest>

#include <cstdlib>
#include <optional>

// Declared before its first use: a declaration after it is ill-formed (optimised builds say so).
Q_DECLARE_METATYPE(std::optional<QByteArray>)

// The icon file that panels find under the item's theme name: written when missing or different,
// left alone when it already holds the icon.
class TestStatusItemIcon : public QObject {
    Q_OBJECT

    QString iconFile() const {
        return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
               QStringLiteral("/icons/quillmore.png");
    }

private Q_SLOTS:
    void initTestCase() { TestEnvironment::isolateUserFolders(); }

    void writtenOnlyWhenMissingOrDifferent_data() {
        QTest::addColumn<std::optional<QByteArray>>("before");
        QTest::addColumn<bool>("written");
        QTest::newRow("missing") << std::optional<QByteArray>() << true;
        QTest::newRow("different") << std::optional<QByteArray>(QByteArray("not the icon")) << true;
        QTest::newRow("the icon") << std::optional<QByteArray>(NamedImages::applicationIconPng())
                                  << false;
    }

    void writtenOnlyWhenMissingOrDifferent() {
        QFETCH(std::optional<QByteArray>, before);
        QFETCH(bool, written);
        QFile::remove(iconFile());
        const QDateTime old(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
        if (before) {
            QVERIFY(QDir().mkpath(QFileInfo(iconFile()).path()));
            QFile file(iconFile());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(*before);
            file.close();
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
        // Not on any bus: the item is made and shows as a tray icon.
        SystemStatusItem item(QDBusConnection(QStringLiteral("<none>")),
                              QStringLiteral("quillmore"), NamedImages::applicationIcon(),
                              QStringLiteral("Open Quillmore"));

        QFile file(iconFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), NamedImages::applicationIconPng());
        QCOMPARE(QFileInfo(iconFile()).lastModified().toUTC() != old, written);
    }

    // The kept file is the program's icon drawn at 64 x 64 (a changed SVG needs a new file).
    void theFileIsTheIcon() {
        const QImage image = QImage::fromData(NamedImages::applicationIconPng(), "PNG")
                                 .convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(64, 64));
        const QImage drawn =
            NamedImages::applicationIcon().pixmap(64, 64).toImage().convertToFormat(
                QImage::Format_ARGB32);
        QCOMPARE(drawn.size(), image.size());
        int worst = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb a = image.pixel(x, y);
                const QRgb b = drawn.pixel(x, y);
                for (const int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b),
                                    qAlpha(a) - qAlpha(b)})
                    worst = std::max(worst, std::abs(d));
            }
        }
        // Antialiasing may round differently from one renderer version to the next.
        QVERIFY2(worst <= 16, qPrintable(QString::number(worst)));
    }
};

QTEST_MAIN(TestStatusItemIcon)
#include "tst_statusitemicon.moc"
