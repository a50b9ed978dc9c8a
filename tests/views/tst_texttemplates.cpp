/*
 * Checks that texts built by PopoverView and GeneralView look up a template holding %1 or %2 and
 * fill in the values afterwards. Each row gives a lookup key, a translation, a function producing
 * the text, and the expected text without and with that translation. The test calls the function
 * once bare, then again with a translator holding only that key.
 */
#include "settings_panes/GeneralView.h"
#include "views/PopoverView.h"

#include <QCoreApplication>
#include <QHash>
#include <QTest>
#include <QTranslator>

#include <functional>

namespace {

// A language of our own: the templates it knows, each looked up by its context and source text.
class TemplateTranslator final : public QTranslator {
public:
    // Keys join the context and the source text with '|', as the rows spell them; a missing key
    // yields an empty string, which Qt takes as untranslated and so shows the source text.
    QHash<QString, QString> texts;

    QString translate(const char *context, const char *sourceText, const char *,
                      int) const override {
        return texts.value(QString::fromUtf8(context) + QLatin1Char('|') +
                           QString::fromUtf8(sourceText));
    }
    // Nothing is loaded from a file, so QTranslator's own check would call it empty; the hash
    // holds its texts instead.
    bool isEmpty() const override { return false; }
};

using Text = std::function<QString()>;

} // namespace

// Lets the function type serve as a QTest column and be read back with QFETCH.
Q_DECLARE_METATYPE(Text)

// Texts with a number or an address in them are looked up as one template, the value filled in
// afterwards: looked up with the value in, no translation could ever match them.
class TestTextTemplates : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void templateIsLookedUpThenFilled_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("translation");
        QTest::addColumn<Text>("text");
        QTest::addColumn<QString>("untranslated");
        QTest::addColumn<QString>("translated");
        QTest::newRow("search placeholder")
            << QStringLiteral("PopoverView|Search a ticker from %1 tokens!")
            << QStringLiteral("%1 Münzen durchsuchen!")
            << Text([] { return PopoverView::searchPlaceholder(15000); })
            << QStringLiteral("Search a ticker from 15000 tokens!")
            << QStringLiteral("15000 Münzen durchsuchen!");
        QTest::newRow("rates unreachable")
            << QStringLiteral("GeneralView|Unable to connect %1 to get currency rate data.😷")
            << QStringLiteral("Keine Kurse von %1.😷") << Text([] {
                   return GeneralView::currencyText(
                       {}, QStringLiteral("EUR"),
                       QUrl(QStringLiteral("https://open.er-api.com/v6/latest/USD?base=usd")));
               })
            << QStringLiteral("Unable to connect https://open.er-api.com/v6/latest/USD?base=usd to "
                              "get currency rate data.😷")
            << QStringLiteral("Keine Kurse von https://open.er-api.com/v6/latest/USD?base=usd.😷");
        // The translation swaps the placeholders, so filling by number after lookup still puts
        // 0.92 in %1 and EUR in %2.
        QTest::newRow("rate line")
            << QStringLiteral("GeneralView|1 USD = %1 %2") << QStringLiteral("%2 pro US-Dollar: %1")
            << Text([] {
                   return GeneralView::currencyText({{QStringLiteral("EUR"), 0.92F}},
                                                    QStringLiteral("EUR"), QUrl());
               })
            << QStringLiteral("1 USD = 0.92 EUR") << QStringLiteral("EUR pro US-Dollar: 0.92");
    }
    void templateIsLookedUpThenFilled() {
        QFETCH(QString, key);
        QFETCH(QString, translation);
        QFETCH(Text, text);
        QFETCH(QString, untranslated);
        QFETCH(QString, translated);
        QCOMPARE(text(), untranslated);
        TemplateTranslator translator;
        translator.texts.insert(key, translation);
        QVERIFY(QCoreApplication::installTranslator(&translator));
        const QString shown = text();
        // Removed before comparing because a failing QCOMPARE returns at once.
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(shown, translated);
    }
};

// Supplies the application instance that installTranslator acts on.
QTEST_MAIN(TestTextTemplates)
#include "tst_texttemplates.moc"
