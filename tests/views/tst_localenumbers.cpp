/*
 * Checks the number texts the program composes, from the status-bar title, row price, change and
 * spoken name to the detail figures, currency rates and search placeholder, under two locales set
 * for both the C library and Qt. Each data row names a locale, its decimal point, a text key and
 * the expected text; texts() sets both locales, checks that they really took, then asks textOf()
 * to build the text for that key from one fixed record. cleanup() restores the C library's
 * starting locale and Qt's C default, so no row passes its locale on to the next.
 */
#include "RecordingUrlOpener.h"
#include "TestEnvironment.h"
#include "TestPriceSources.h"
#include "app/StatusBarTitle.h"
#include "market/CoinDetail.h"
#include "market/DataCenter.h"
#include "settings/SettingsKeys.h"
#include "settings_panes/GeneralView.h"
#include "views/AboutTokenView.h"
#include "views/CoinRow.h"
#include "views/PopoverView.h"
#include "views/SectionInfo.h"

#include <QJsonObject>
#include <QLocale>
#include <QTest>

#include <clocale>
#include <string>

namespace {

// A coin whose texts need grouping and a decimal separator: price 1234567.5, change 5.5 %.
CoinPtr bitcoin() {
    // Built anew on every call; only the five members that the tested texts read are given.
    return Coin::fromJson(JsonMap(QJsonObject{{"id", "bitcoin"},
                                              {"symbol", "btc"},
                                              {"name", "Bitcoin"},
                                              {"current_price", 1234567.5},
                                              {"price_change_percentage_24h", 5.5}}));
}

// Looks a figure up by title in one column of the detail view; an absent title yields a marker
// text rather than an empty one, so the failure names the missing figure.
QString contentOf(const QList<SectionInfo *> &column, const QString &title) {
    for (const SectionInfo *info : column)
        if (info->title() == title)
            return info->content();
    return QStringLiteral("(no figure \"%1\")").arg(title);
}

} // namespace

// Every number text the program shows, under locales that write numbers unlike the C locale, set
// for the C library as well as for Qt: QApplication sets the C library's numeric locale from the
// environment, and printf-style formatting follows it. Texts whose form is fixed (the change, the
// rate, digits) must not move with the locale; prices and money follow the user's locale.
class TestLocaleNumbers : public QObject {
    Q_OBJECT

    RecordingUrlOpener m_opener;
    // Shared by the title and the row; its live map is empty except while the "title, live price"
    // text is built.
    TestPriceSources m_sources;
    // The C library's locale at the start, saved in initTestCase and put back after every row.
    std::string m_startLocale;

    // The text the row names, made with the locale in force.
    QString textOf(const QString &what) {
        const CoinPtr coin = bitcoin();
        if (what == QLatin1String("title")) {
            // The suffix is switched on for this key only; init() resets the store before each
            // row, so other keys see the default.
            SettingsKeys::showPercentageSuffix().setValue(true);
            return StatusBarTitle::compose(CoinMap{{"bitcoin", coin}}, m_sources);
        }
        if (what == QLatin1String("title, live price")) {
            // With the suffix left at its reset value and a live price for "btc", the expected
            // title is the symbol and the live price alone.
            m_sources.live.insert(QStringLiteral("btc"),
                                  TimedPrice{QStringLiteral("7654321.5"), m_sources.at});
            const QString title = StatusBarTitle::compose(CoinMap{{"bitcoin", coin}}, m_sources);
            // Cleared before returning, so the live price cannot reach any later row.
            m_sources.live.clear();
            return title;
        }
        // Every row text is read from one CoinRow built on the same record and price sources.
        const CoinRow row(*coin, m_sources, false, false);
        if (what == QLatin1String("row price"))
            return row.priceText().value_or(QString());
        if (what == QLatin1String("row change"))
            return row.change() ? row.change()->text : QString();
        if (what == QLatin1String("row, read aloud"))
            return row.accessibleName();
        if (what.startsWith(QLatin1String("detail "))) {
            CoinDetail detail;
            detail.id = QStringLiteral("bitcoin");
            detail.name = QStringLiteral("Bitcoin");
            detail.market_cap_rank = 1;
            detail.total_supply = 21000000;
            // The sign comes from the key: "detail negative MarketCap" gives -1234567, every other
            // detail key 1234567.
            detail.market_cap = what.contains(QLatin1String("negative")) ? -1234567 : 1234567;
            const Published<std::optional<CoinDetail>> published(detail);
            AboutTokenView view(published, AboutTokenView::Context{&m_opener, nullptr});
            view.refresh();
            // mid(7) drops "detail " and remove drops "negative ", so "detail negative MarketCap"
            // becomes "MarketCap"; only that title is looked up in the right-hand column.
            const QString title = what.mid(7).remove(QStringLiteral("negative "));
            return title == QLatin1String("MarketCap") ? contentOf(view.rightFigures(), title)
                                                       : contentOf(view.leftFigures(), title);
        }
        if (what == QLatin1String("settings rate"))
            return GeneralView::currencyText({{"EUR", 0.92F}}, QStringLiteral("EUR"), QUrl());
        if (what == QLatin1String("settings small rate"))
            return GeneralView::rateText(2.51e-05F);
        if (what == QLatin1String("search placeholder"))
            return PopoverView::searchPlaceholder(12345);
        // An unknown key returns a marker that can never equal an expected text, so a misspelt key
        // fails its row.
        return QStringLiteral("(unknown text \"%1\")").arg(what);
    }

private Q_SLOTS:
    void initTestCase() {
        TestEnvironment::isolateSettings();
        // A null locale only queries; the result is copied into a std::string because later
        // setlocale calls may overwrite the returned buffer.
        m_startLocale = std::setlocale(LC_ALL, nullptr);
    }
    void init() { TestEnvironment::resetStandardStore(); }
    void cleanup() {
        std::setlocale(LC_ALL, m_startLocale.c_str());
        // Qt's default goes back to the C locale, whichever one the row set.
        QLocale::setDefault(QLocale::c());
    }

    void texts_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("decimalPoint");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("text");

        // The locale-dependent forms of each number; the fixed-form texts are the same for both
        // locales and are written inline below.
        struct Locale {
            const char *name;
            const char *decimalPoint;
            QString price;         // 1234567.5 as the locale writes it
            QString money;         // 1234567 dollars
            QString negativeMoney; // -1234567 dollars
            QString live;          // 7654321.5
        };
        const Locale locales[] = {
            {"de_DE.UTF-8", ",", QStringLiteral("1.234.567,50"), QStringLiteral("1.234.567\u00a0$"),
             QStringLiteral("-1.234.567\u00a0$"), QStringLiteral("7.654.321,50")},
            // Grouped by threes, then by twos.
            {"en_IN.UTF-8", ".", QStringLiteral("12,34,567.50"), QStringLiteral("$12,34,567"),
             QStringLiteral("-$12,34,567"), QStringLiteral("76,54,321.50")},
        };
        for (const Locale &l : locales) {
            const auto row = [&](const char *what, const QString &text) {
                QTest::addRow("%s %s", l.name, what)
                    << QString::fromLatin1(l.name) << QString::fromLatin1(l.decimalPoint)
                    << QString::fromLatin1(what) << text;
            };
            // Price in the locale's form, then a change that keeps its full stop under both
            // locales.
            row("title", QStringLiteral("BTC $") + l.price + QStringLiteral(" 5.50%"));
            row("title, live price", QStringLiteral("BTC $") + l.live);
            row("row price", QStringLiteral("$") + l.price);
            // The change is written with a full stop whatever the locale.
            row("row change", QStringLiteral("5.50%"));
            row("row, read aloud",
                QStringLiteral("BTC Bitcoin $") + l.price + QStringLiteral(" up 5.50%"));
            row("detail Market Rank", QStringLiteral("#1"));
            // Total supply is plain digits, with no grouping under either locale.
            row("detail Total Supply", QStringLiteral("21000000"));
            row("detail MarketCap", l.money);
            row("detail negative MarketCap", l.negativeMoney);
            row("settings rate", QStringLiteral("1 USD = 0.92 EUR"));
            // A rate too small for two decimals is written in exponent form, also the same under
            // both locales.
            row("settings small rate", QStringLiteral("2.51e-05"));
            row("search placeholder", QStringLiteral("Search a ticker from 12345 tokens!"));
        }
    }
    void texts() {
        QFETCH(QString, locale);
        QFETCH(QString, decimalPoint);
        QFETCH(QString, what);
        QFETCH(QString, text);
        // The locale must really be in force for the C library, or the row proves nothing.
        QVERIFY2(std::setlocale(LC_ALL, locale.toLatin1().constData()),
                 qPrintable(QStringLiteral("the C library has no locale %1 (LOCPATH: %2)")
                                .arg(locale, qEnvironmentVariable("LOCPATH"))));
        // Both the C library and Qt must use the decimal point the row names, so a locale loaded
        // with other conventions fails here, not in the text comparison.
        QCOMPARE(QString::fromLatin1(std::localeconv()->decimal_point), decimalPoint);
        // Qt gets the name without its encoding: "de_DE.UTF-8" becomes "de_DE".
        QLocale::setDefault(QLocale(locale.section(QLatin1Char('.'), 0, 0)));
        QCOMPARE(QLocale().decimalPoint(), decimalPoint);

        QCOMPARE(textOf(what), text);
    }
};

QTEST_MAIN(TestLocaleNumbers)
#include "tst_localenumbers.moc"
