/*
 * Checks how the status bar title is built from a map of coins and the display settings: which
 * prefixes and suffixes appear, and which currency sign the rates model leads to. It also checks
 * how unsafe or overlong symbols are cleaned and cut, the exact bytes of the offline title, and
 * how trailing user-perceived characters are dropped. Each composes row writes four settings and
 * the rates model, then compares compose's output for its coins with an expected string. Rates
 * live in the shared ExchangeRate::model(), which init clears before every test. The locale is
 * fixed to US English, so the separators in the expected strings hold.
 */
#include "OfflineServices.h"
#include "TestEnvironment.h"
#include "app/StatusBarTitle.h"
#include "feeds/BinanceMiniTicker.h"
#include "feeds/CoinbaseHttp.h"
#include "feeds/ExchangeRate.h"
#include "feeds/LivePriceSources.h"
#include "settings/SettingsKeys.h"

#include <QJsonObject>
#include <QLocale>
#include <QTest>

namespace {

// Builds a coin through Coin::fromJson, so a row can leave out a price, symbol or change simply by
// omitting the key.
CoinPtr coin(const QJsonObject &json) {
    return Coin::fromJson(JsonMap(json));
}

// A priced bitcoin; the 24-hour change is added only when given, so rows can test a coin without
// one.
CoinPtr bitcoin(std::optional<double> percentage = std::nullopt) {
    QJsonObject json{{"id", "bitcoin"}, {"symbol", "btc"}, {"current_price", 64000.5}};
    if (percentage)
        json.insert("price_change_percentage_24h", *percentage);
    return coin(json);
}

CoinPtr ethereum(std::optional<double> percentage = std::nullopt) {
    QJsonObject json{{"id", "ethereum"}, {"symbol", "eth"}, {"current_price", 3200.25}};
    if (percentage)
        json.insert("price_change_percentage_24h", *percentage);
    return coin(json);
}

// Replaces the shared rates model that compose reads; std::nullopt means no rates at all.
void setRates(const std::optional<ExchangeRateModel> &model) {
    ExchangeRate::model() = model;
}

// success is optional, so rows can tell a missing flag apart from true and false.
ExchangeRateModel rates(std::optional<bool> success, const QMap<QString, float> &table) {
    ExchangeRateModel model;
    model.success = success;
    model.rates = table;
    return model;
}

// Both rates are 1.0, so the expected number stays 64,000.50 whichever sign is shown.
ExchangeRateModel euroRates(std::optional<bool> success) {
    return rates(success, {{"EUR", 1.0f}, {"USD", 1.0f}});
}

// The four settings a row writes before composing; the defaults show the currency sign and the
// symbol but no percentage, in US dollars.
struct Settings {
    bool currency = true;
    bool symbol = true;
    bool percentage = false;
    QString fiat = QStringLiteral("USD");
};

} // namespace

// Registered so these types can be columns of test data.
Q_DECLARE_METATYPE(Settings)
Q_DECLARE_METATYPE(CoinMap)
Q_DECLARE_METATYPE(std::optional<ExchangeRateModel>)

class TestStatusBarTitle : public QObject {
    Q_OBJECT

    // The program's sources over feeds without a network: market prices, the rates and the sign.
    MiniTickerBasket m_liveFeed;
    // The sources reach both feeds through lambdas capturing this; the feeds are declared before
    // m_sources, so they are built before it and destroyed after it.
    CoinbaseHttp m_fallbackFeed{nullptr, QUrl()};
    LivePriceSources m_sources{[this] { return &m_liveFeed; }, [this] { return &m_fallbackFeed; }};

private Q_SLOTS:
    void initTestCase() {
        pointServicesAtNothing();
        TestEnvironment::isolateSettings();
        // Fixes the grouping and decimal marks, so 64000.5 reads 64,000.50 in every row.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void init() {
        TestEnvironment::resetStandardStore();
        // Clears the shared rates model before every test, after resetting the settings store.
        setRates(std::nullopt);
    }

    void composes_data() {
        QTest::addColumn<CoinMap>("coins");
        QTest::addColumn<Settings>("settings");
        QTest::addColumn<std::optional<ExchangeRateModel>>("rates");
        QTest::addColumn<QString>("title");

        // An empty optional: no rates model at all.
        const std::optional<ExchangeRateModel> none;
        QTest::newRow("defaults") << CoinMap{{"bitcoin", bitcoin()}} << Settings{} << none
                                  << "BTC $64,000.50";
        // The map is filled with ethereum first but the title lists BTC first: the title follows
        // the map's sorted keys, and bitcoin sorts before ethereum.
        QTest::newRow("two coins, in the map's order")
            << CoinMap{{"ethereum", ethereum()}, {"bitcoin", bitcoin()}} << Settings{} << none
            << "BTC $64,000.50 | ETH $3,200.25";
        QTest::newRow("symbol off") << CoinMap{{"bitcoin", bitcoin()}}
                                    << Settings{true, false, false, "USD"} << none << "$64,000.50";
        QTest::newRow("currency off")
            << CoinMap{{"bitcoin", bitcoin()}} << Settings{false, true, false, "USD"} << none
            << "BTC 64,000.50";
        // The change follows the price with two decimals and a percent sign, and a fall keeps its
        // minus.
        QTest::newRow("percentage on")
            << CoinMap{{"bitcoin", bitcoin(2.35)}, {"ethereum", ethereum(-0.40)}}
            << Settings{true, true, true, "USD"} << none
            << "BTC $64,000.50 2.35% | ETH $3,200.25 -0.40%";
        // Without current_price, the sign and price give way to No Data, and with no change
        // nothing follows it even with the percentage on.
        QTest::newRow("no price") << CoinMap{{"bitcoin",
                                              coin({{"id", "bitcoin"}, {"symbol", "btc"}})}}
                                  << Settings{true, true, true, "USD"} << none << "BTC No Data";
        QTest::newRow("no price, symbol off")
            << CoinMap{{"bitcoin", coin({{"id", "bitcoin"}, {"symbol", "btc"}})}}
            << Settings{true, false, false, "USD"} << none << "No Data";
        QTest::newRow("priced and unpriced")
            << CoinMap{{"bitcoin", bitcoin()},
                       {"zcoin", coin({{"id", "zcoin"}, {"symbol", "xzc"}})}}
            << Settings{} << none << "BTC $64,000.50 | XZC No Data";
        // The sign changes only when the model has a success value, true or false; a missing one
        // keeps the dollar sign, as if there were no rates.
        QTest::newRow("rates without success keep $")
            << CoinMap{{"bitcoin", bitcoin()}} << Settings{true, true, false, "EUR"}
            << std::optional<ExchangeRateModel>(euroRates(std::nullopt)) << "BTC $64,000.50";
        QTest::newRow("no rates keep $ whatever the currency")
            << CoinMap{{"bitcoin", bitcoin()}} << Settings{true, true, false, "EUR"} << none
            << "BTC $64,000.50";
        QTest::newRow("rates with success give the currency's sign")
            << CoinMap{{"bitcoin", bitcoin()}} << Settings{true, true, false, "EUR"}
            << std::optional<ExchangeRateModel>(euroRates(true)) << "BTC €64,000.50";
        QTest::newRow("success false counts too")
            << CoinMap{{"bitcoin", bitcoin()}} << Settings{true, true, false, "EUR"}
            << std::optional<ExchangeRateModel>(euroRates(false)) << "BTC €64,000.50";
        // QQQ is in the table, but no locale gives it a sign, so the number appears bare.
        QTest::newRow("a code no locale uses gives no sign")
            << CoinMap{{"bitcoin", bitcoin()}} << Settings{true, true, false, "QQQ"}
            << std::optional<ExchangeRateModel>(rates(true, {{"QQQ", 1.0f}})) << "BTC 64,000.50";
        // GBP is missing from an otherwise successful table, so the title falls back to dollars.
        QTest::newRow("a currency missing from the table shows dollars")
            << CoinMap{{"bitcoin", bitcoin()}} << Settings{true, true, false, "GBP"}
            << std::optional<ExchangeRateModel>(euroRates(true)) << "BTC $64,000.50";
        // success false with an empty table shows dollars, unlike the EUR row above, whose table
        // holds the currency.
        QTest::newRow("an error answer shows dollars")
            << CoinMap{{"bitcoin", bitcoin()}} << Settings{true, true, false, "EUR"}
            << std::optional<ExchangeRateModel>(rates(false, {})) << "BTC $64,000.50";
        // With no symbol the title starts at the sign, with no leading space.
        QTest::newRow("no symbol: left out")
            << CoinMap{{"x", coin({{"id", "x"}, {"current_price", 2.0}})}} << Settings{} << none
            << "$2.00";
        QTest::newRow("no change: left out")
            << CoinMap{{"bitcoin", bitcoin()}} << Settings{true, true, true, "USD"} << none
            << "BTC $64,000.50";
        QTest::newRow("empty map") << CoinMap{} << Settings{} << none << "";

        // Symbols as a service sends them: a NUL cut the label to "B" on the bus, a bidi override
        // made one symbol read as another, 10,000 characters made a label of 30,030.
        const auto priced = [](const QString &symbol) {
            // A one-coin map at the usual price with the given symbol, so each row tests only how
            // the symbol is cleaned.
            return CoinMap{
                {"bitcoin",
                 coin({{"id", "bitcoin"}, {"symbol", symbol}, {"current_price", 64000.5}})}};
        };
        // The NUL is removed instead of ending the symbol, so all three letters stay.
        QTest::newRow("NUL in a symbol")
            << priced(QStringLiteral("b") + QChar(0) + QStringLiteral("tc")) << Settings{} << none
            << "BTC $64,000.50";
        // The newline and both other control characters are dropped, leaving BTC.
        QTest::newRow("controls in a symbol") << priced(QStringLiteral("b\ntc\u0007\u009b"))
                                              << Settings{} << none << "BTC $64,000.50";
        // Directional formatting characters are removed, so the letters read in stored order,
        // upper-cased.
        QTest::newRow("bidi override in a symbol") << priced(QStringLiteral("\u202elive\u202c"))
                                                   << Settings{} << none << "LIVE $64,000.50";
        // Isolates and marks are removed the same way as overrides.
        QTest::newRow("bidi isolate and mark in a symbol")
            << priced(QStringLiteral("\u2067ev\u200fil\u2069")) << Settings{} << none
            << "EVIL $64,000.50";
        // Twelve characters is the longest symbol kept whole; at thirteen the first eleven stay
        // and an ellipsis makes the twelfth, so a cut label is still twelve characters.
        QTest::newRow("12-character symbol whole")
            << priced(QStringLiteral("abcdefghijkl")) << Settings{} << none
            << "ABCDEFGHIJKL $64,000.50";
        QTest::newRow("13-character symbol cut") << priced(QStringLiteral("abcdefghijklm"))
                                                 << Settings{} << none << "ABCDEFGHIJK… $64,000.50";
        // A 10,000-character symbol is cut the same way, to eleven X's and the ellipsis.
        QTest::newRow("10,000-character symbol cut")
            << priced(QString(10000, QLatin1Char('x'))) << Settings{} << none
            << "XXXXXXXXXXX… $64,000.50";
        // The limit counts characters: 13 decomposed é are 26 code units, and the cut keeps 11
        // whole ones, 22 units, before the ellipsis.
        QTest::newRow("characters, not code units")
            << priced(QString(13, QChar(0x00e9)).normalized(QString::NormalizationForm_D))
            << Settings{} << none
            << QString(11, QChar(0x00e9)).normalized(QString::NormalizationForm_D).toUpper() +
                   QStringLiteral("… $64,000.50");
        // The cut applies before No Data too.
        QTest::newRow("long symbol without a price")
            << CoinMap{{"x", coin({{"id", "x"}, {"symbol", QString(10000, QLatin1Char('x'))}})}}
            << Settings{} << none << "XXXXXXXXXXX… No Data";
    }

    void composes() {
        QFETCH(CoinMap, coins);
        QFETCH(Settings, settings);
        QFETCH(std::optional<ExchangeRateModel>, rates);
        QFETCH(QString, title);

        // The settings go to the isolated store and the rates to the shared model before compose
        // runs.
        SettingsKeys::showDollarPrefix().setValue(settings.currency);
        SettingsKeys::showSymbolPrefix().setValue(settings.symbol);
        SettingsKeys::showPercentageSuffix().setValue(settings.percentage);
        SettingsKeys::fiatCurrency().setValue(settings.fiat);
        setRates(rates);

        QCOMPARE(StatusBarTitle::compose(coins, m_sources), title);
    }

    void offlineTitleIsExact() {
        const QByteArray utf8 = StatusBarTitle::offlineTitle().toUtf8();
        // Compared byte for byte in UTF-8, length first, so even a change that looks the same on
        // screen fails.
        QCOMPARE(utf8.size(), 18);
        QCOMPARE(utf8, QByteArray("\xF0\x9F\x99\x85\xE2\x80\x8D\xE2\x99\x82\xEF\xB8\x8F "
                                  "\xF0\x9F\x93\xB6"));
    }

    void dropsUserPerceivedCharacters_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Each row drops the last three user-perceived characters; here that is exactly the
        // trailing space, bar and space.
        QTest::newRow("separator") << "BTC $1.00 | "
                                   << "BTC $1.00";
        QTest::newRow("four characters") << "a | "
                                         << "a";
        // Text of three characters or fewer comes back unchanged instead of emptied.
        QTest::newRow("three characters stay") << " | "
                                               << " | ";
        QTest::newRow("two characters stay") << "ab"
                                             << "ab";
        QTest::newRow("empty") << ""
                               << "";
        // A joined emoji with a combining mark is one character, whatever its length.
        QTest::newRow("clusters") << QString::fromUtf8("x\xF0\x9F\x99\x85\xE2\x80\x8D\xE2\x99\x82"
                                                       "\xEF\xB8\x8F\xCC\x81"
                                                       "ab")
                                  << "x";
        // The joined emoji counts as one character, so dropping three removes the space and ab and
        // leaves the emoji whole.
        QTest::newRow("a joined emoji is one character")
            << QString::fromUtf8("\xF0\x9F\x99\x85\xE2\x80\x8D\xE2\x99\x82\xEF\xB8\x8F ab")
            << QString::fromUtf8("\xF0\x9F\x99\x85\xE2\x80\x8D\xE2\x99\x82\xEF\xB8\x8F");
    }

    void dropsUserPerceivedCharacters() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // 3 is how many characters are dropped from the end.
        QCOMPARE(StatusBarTitle::droppingLastCharacters(text, 3), expected);
    }
};

QTEST_GUILESS_MAIN(TestStatusBarTitle)
#include "tst_statusbartitle.moc"
