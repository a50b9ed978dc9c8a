/*
 * Checks that TitleMeasure keeps a title's width and calls its measuring function again only when
 * the text, or the font its font function returns, differs from the previous call. A counting
 * lambda stands in for the measurer and a captured point size for the font, so each row gives the
 * calls two measurements should take.
 */
#include "platform/desktop/TitleMeasure.h"

#include <QGuiApplication>
#include <QTest>

// The title is measured again only when its text or font changed.
class TestTitleMeasure : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void measuresOnlyChanges_data() {
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("secondPoints");
        QTest::addColumn<int>("measured");
        QTest::addColumn<double>("width");

        QTest::newRow("same title") << "BTC $64,000.50" << 12 << 1 << 14.0;
        QTest::newRow("new price") << "BTC $64,000.75" << 12 << 2 << 14.0;
        QTest::newRow("new font") << "BTC $64,000.50" << 14 << 2 << 16.0;
    }

    void measuresOnlyChanges() {
        QFETCH(QString, second);
        QFETCH(int, secondPoints);
        QFETCH(int, measured);
        QFETCH(double, width);
        int calls = 0;
        int points = 12;
        TitleMeasure measure(
            [&](const QString &text, const QFont &font) {
                ++calls;
                // Width is the character count plus the points above 12: "BTC $64,000.50" has 14
                // characters, so 14.0 at 12 points and 16.0 at 14 points.
                return double(text.size()) + font.pointSize() - 12;
            },
            [&] {
                QFont font;
                font.setPointSize(points);
                return font;
            });
        QCOMPARE(measure(QStringLiteral("BTC $64,000.50")), 14.0);
        points = secondPoints;
        QCOMPARE(measure(second), width);
        QCOMPARE(calls, measured);
    }

    void defaultMeasuresTheTitleFont() {
        TitleMeasure measure;
        const QString title = QStringLiteral("BTC $64,000.50");
        QVERIFY(measure(title) > 0);
        QCOMPARE(measure(title), measure(title));
        // An empty title measures 0.0.
        QCOMPARE(measure(QString()), 0.0);
    }
};

QTEST_MAIN(TestTitleMeasure)
#include "tst_titlemeasure.moc"
