/*
 * Tests how Coin::displayPrice picks a price, converts it and formats it. Sources are tried in
 * order: a Binance mini-ticker, then a Coinbase HTTP ticker, then the coin's own market price.
 * Each data row seeds the two in-memory feeds with tickers aged against a ManualClock, sets an
 * exchange rate, builds a coin and compares the returned text. init gives every row fresh feeds, a
 * reset rate model and a reset settings store, and cleanup clears them again, so no ticker leaks
 * into the next row. Further tests cover the clock, tickers for other coins, feed contents after a
 * read, the chosen fiat currency and the digit bands of setFractionDigits.
 */
#include "ManualClock.h"
#include "TestEnvironment.h"
#include "feeds/BinanceMiniTicker.h"
#include "feeds/CoinbaseHttp.h"
#include "feeds/ExchangeRate.h"
#include "feeds/LivePriceSources.h"
#include "market/Coin.h"
#include "settings/SettingsKeys.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

using namespace std::chrono_literals;

namespace {

// A live ticker for the table: its price text and its age, or none.
struct Live {
    // An empty price means the ticker has no close or price field; an empty age means it has no
    // arrival time.
    std::optional<QString> price;
    std::optional<std::chrono::milliseconds> age;
};

// Both fields are empty, so putBinance and putCoinbase store nothing for this ticker.
Live none() {
    return {};
}

Live live(const char *price, std::chrono::milliseconds age) {
    return {QString::fromLatin1(price), age};
}

} // namespace

// Registers Live with Qt's metatype system so QTest::addColumn<Live> and QFETCH can carry it
// through the data table.
Q_DECLARE_METATYPE(Live)

class TestDisplayPrice : public QObject {
    Q_OBJECT

private:
    // The lambdas capture this and read the feed pointers only when called, so they see the
    // current m_coinbase. The returned object must not outlive the fixture.
    LivePriceSources sources() const {
        return LivePriceSources([this] { return &m_binance; }, [this] { return m_coinbase.get(); },
                                &m_clock);
    }

    std::shared_ptr<Coin> makeCoin(const std::optional<QString> &symbol,
                                   std::optional<float> currentPrice) {
        auto coin = std::make_shared<Coin>();
        coin->symbol = symbol;
        coin->current_price = currentPrice;
        // en_US gives the comma grouping and dot decimal that every expected string uses, such as
        // "64,000.50".
        coin->numberFormatter.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        return coin;
    }

    void putBinance(const QString &key, const Live &ticker) {
        // Skips only when both fields are empty, so a ticker with just a price or just an age is
        // still stored and can exercise the fall-through rows.
        if (!ticker.age && !ticker.price)
            return;
        BinanceMiniTicker entry;
        entry.close = ticker.price;
        if (ticker.age)
            entry.createdAt = m_clock.now() - *ticker.age;
        m_binance.insert(key, entry);
    }

    void putCoinbase(const QString &product, const Live &ticker) {
        // Unlike Binance, a Coinbase entry needs an age to be stored; Live{nullopt, 1s} still
        // stores an entry that has no price.
        if (!ticker.age)
            return;
        CoinbaseHttpTicker entry;
        entry.price = ticker.price;
        entry.createdAt = m_clock.now() - *ticker.age;
        m_coinbase->tickers.insert(product, entry);
    }

    void setRate(float rate) {
        // A rate of 1 means no conversion, so the model is reset. Any other rate installs a model
        // whose USD entry holds it, and prices are multiplied by that value.
        if (rate == 1.0f)
            ExchangeRate::model().reset();
        else
            ExchangeRate::model() = ExchangeRateModel{true, "USD", "2024-05-02", {{"USD", rate}}};
    }

    ManualClock m_clock;
    MiniTickerBasket m_binance;
    std::unique_ptr<CoinbaseHttp> m_coinbase;

private Q_SLOTS:
    // Runs once, before any test, so the settings written here stay out of the user's real store.
    void initTestCase() { TestEnvironment::isolateSettings(); }

    // Qt runs this before every test function and before every data row.
    void init() {
        TestEnvironment::resetStandardStore();
        ExchangeRate::model().reset();
        // No network: the feeds only hold what a test puts in.
        m_binance.clear();
        // A new CoinbaseHttp for each row drops the previous row's tickers. It gets no parent, an
        // empty URL and the manual clock.
        m_coinbase = std::make_unique<CoinbaseHttp>(nullptr, QUrl(), &m_clock);
    }

    void cleanup() {
        m_binance.clear();
        m_coinbase.reset();
        ExchangeRate::model().reset();
    }

    void displayPrice_data() {
        QTest::addColumn<std::optional<QString>>("symbol");
        QTest::addColumn<Live>("binance");
        QTest::addColumn<Live>("coinbase");
        QTest::addColumn<std::optional<float>>("currentPrice");
        QTest::addColumn<float>("rate");
        // An empty expected value means displayPrice returns no text at all.
        QTest::addColumn<std::optional<QString>>("expected");

        const std::optional<QString> btc = QStringLiteral("btc");
        const std::optional<float> noPrice;
        using Text = std::optional<QString>;
        using Price = std::optional<float>;

        // Below 0.0001 the price shows 8 decimals, so all of the close's digits survive.
        QTest::newRow("binance 30 s old, 8 decimals")
            << btc << live("0.00001234", 30s) << none() << noPrice << 1.0f << Text("0.00001234");
        // At 60 s Binance is already stale, so Coinbase's 64000.5 is shown. The next row shows
        // that 59.999 s still counts as fresh.
        QTest::newRow("binance exactly a minute old is stale")
            << btc << live("70000", 60s) << live("64000.5", 10s) << noPrice << 1.0f
            << Text("64,000.50");
        QTest::newRow("binance a moment under a minute is fresh")
            << btc << live("70000", 59999ms) << live("64000.5", 10s) << noPrice << 1.0f
            << Text("70,000.00");
        // Coinbase at exactly 60 s is stale too, so the market price is used.
        QTest::newRow("both stale, market price")
            << btc << live("70000", 61s) << live("64000.5", 60s) << Price(43250.5f) << 1.0f
            << Text("43,250.50");
        QTest::newRow("no live ticker, no market price")
            << btc << none() << none() << noPrice << 1.0f << Text();
        QTest::newRow("both live stale, no market price")
            << btc << live("70000", 5min) << live("64000.5", 5min) << noPrice << 1.0f << Text();
        // The digit bands: under 0.0001 gives 8, under 0.01 gives 6, under 1 gives 4, otherwise 2.
        QTest::newRow("0.0001 gives 6 decimals")
            << btc << none() << none() << Price(0.0001f) << 1.0f << Text("0.000100");
        QTest::newRow("just below 0.0001 gives 8")
            << btc << none() << none() << Price(0.00009999f) << 1.0f << Text("0.00009999");
        QTest::newRow("0.01 gives 4 decimals")
            << btc << none() << none() << Price(0.01f) << 1.0f << Text("0.0100");
        QTest::newRow("0.99") << btc << none() << none() << Price(0.99f) << 1.0f << Text("0.9900");
        QTest::newRow("1 gives 2 decimals")
            << btc << none() << none() << Price(1.0f) << 1.0f << Text("1.00");
        // 2.125 is exact in binary, so the half really is a half and rounds up to 2.13.
        QTest::newRow("2.125 rounds half up")
            << btc << none() << none() << Price(2.125f) << 1.0f << Text("2.13");
        // The digits come from the USD price: 0.5 falls in the 4-digit band, and 0.5 × 150 = 75 is
        // then shown as 75.0000.
        QTest::newRow("digits follow the USD price")
            << btc << none() << none() << Price(0.5f) << 150.0f << Text("75.0000");
        // 2 × 0.0004 = 0.0008, but the USD price 2 picks 2 digits, so the text is 0.00.
        QTest::newRow("tiny rate")
            << btc << none() << none() << Price(2.0f) << 0.0004f << Text("0.00");
        // 64000.5 × 0.5 = 32000.25.
        QTest::newRow("live price is converted too")
            << btc << live("64000.5", 1s) << none() << noPrice << 0.5f << Text("32,000.25");
        // A fresh Binance ticker wins even when Coinbase is newer and a market price exists.
        QTest::newRow("fresh binance beats fresher coinbase")
            << btc << live("1.5", 50s) << live("2.5", 1s) << Price(3.5f) << 1.0f << Text("1.50");
        QTest::newRow("fresh live beats market")
            << btc << none() << live("2.5", 59s) << Price(3.5f) << 1.0f << Text("2.50");

        // Impossible prices and rates were shown as live ("$NaN", "$∞", "$-5.00000000",
        // "€-64,000.50", "￥0.00"): a price that is not finite and positive is no price and the
        // next source applies; no price at all under a rate that is not.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        // Each of these strings parses to a value that is not finite or not positive, so it must
        // be skipped like a missing price.
        for (const char *text : {"nan", "NaN", "inf", "-inf", "infinity", "-5", "0", "-0"}) {
            QTest::addRow("binance %s falls to coinbase", text)
                << btc << live(text, 1s) << live("2.5", 1s) << Price(3.5f) << 1.0f << Text("2.50");
            QTest::addRow("coinbase %s falls to market", text)
                << btc << none() << live(text, 1s) << Price(3.5f) << 1.0f << Text("3.50");
            QTest::addRow("binance and coinbase %s, no market price", text)
                << btc << live(text, 1s) << live(text, 1s) << noPrice << 1.0f << Text();
        }
        for (const float price : {nan, inf, -inf, -1.0f, 0.0f}) {
            QTest::addRow("market price %g is no price", double(price))
                << btc << none() << none() << Price(price) << 1.0f << Text();
        }
        // A bad rate suppresses every source, live ones included, rather than falling back to an
        // unconverted price.
        for (const float rate : {nan, inf, -inf, -1.0f, 0.0f, float(1e308)}) {
            QTest::addRow("rate %g, live price", double(rate))
                << btc << live("64000.5", 1s) << live("2.5", 1s) << Price(3.5f) << rate << Text();
            QTest::addRow("rate %g, market price", double(rate))
                << btc << none() << none() << Price(3.5f) << rate << Text();
        }
        // 3e38 × 2 exceeds the largest float (about 3.4e38), so Binance is rejected and Coinbase
        // gives 2.5 × 2 = 5.00.
        QTest::newRow("price times rate past the largest float falls through")
            << btc << live("3e38", 1s) << live("2.5", 1s) << Price(3e38f) << 2.0f << Text("5.00");
        QTest::newRow("market price times rate past the largest float is no price")
            << btc << none() << none() << Price(3e38f) << 2.0f << Text();
        // 1e39 is outside the float range, so this close is not a usable price.
        QTest::newRow("live price past the largest float falls to market")
            << btc << live("1e39", 1s) << none() << Price(3.5f) << 1.0f << Text("3.50");

        // The limits: never fail, fall through to the next source.
        QTest::newRow("coin without symbol uses the market price")
            << std::optional<QString>() << live("1.5", 1s) << live("2.5", 1s) << Price(3.5f) << 1.0f
            << Text("3.50");
        // Binance is looked up under "btc", and Coinbase under "BTC-USD".
        QTest::newRow("binance without close falls to coinbase")
            << btc << Live{std::nullopt, 1s} << live("2.5", 1s) << Price(3.5f) << 1.0f
            << Text("2.50");
        QTest::newRow("binance without arrival time falls to coinbase")
            << btc << Live{QStringLiteral("1.5"), std::nullopt} << live("2.5", 1s) << Price(3.5f)
            << 1.0f << Text("2.50");
        QTest::newRow("coinbase without price falls to market")
            << btc << none() << Live{std::nullopt, 1s} << Price(3.5f) << 1.0f << Text("3.50");
        QTest::newRow("close that is not a number falls through")
            << btc << live("n/a", 1s) << live("2.5", 1s) << Price(3.5f) << 1.0f << Text("2.50");
        // The parse is stricter than a locale-aware one: a comma, trailing text or a leading blank
        // each makes the close unusable.
        QTest::newRow("decimal comma is not a number")
            << btc << live("1,5", 1s) << none() << Price(3.5f) << 1.0f << Text("3.50");
        QTest::newRow("trailing text is not a number")
            << btc << live("1.5x", 1s) << none() << Price(3.5f) << 1.0f << Text("3.50");
        QTest::newRow("leading blank is not a number")
            << btc << live(" 1.5", 1s) << none() << Price(3.5f) << 1.0f << Text("3.50");
        // Empty text gives no Binance price, and with no market price the result is empty.
        QTest::newRow("empty text is not a number")
            << btc << live("", 1s) << none() << noPrice << 1.0f << Text();
        QTest::newRow("exponent form is a number")
            << btc << live("1.5e-5", 1s) << none() << noPrice << 1.0f << Text("0.00001500");
        // Binance is stored under lower-case "btc", so "BTC" misses it, yet the Coinbase lookup
        // still finds BTC-USD.
        QTest::newRow("upper-case symbol misses binance, finds coinbase")
            << Text("BTC") << live("1.5", 1s) << live("2.5", 1s) << noPrice << 1.0f << Text("2.50");
    }

    void displayPrice() {
        QFETCH(std::optional<QString>, symbol);
        QFETCH(Live, binance);
        QFETCH(Live, coinbase);
        QFETCH(std::optional<float>, currentPrice);
        QFETCH(float, rate);
        QFETCH(std::optional<QString>, expected);

        // The keys are fixed to those that the symbol "btc" maps to, so the symbol column decides
        // whether a lookup hits.
        putBinance(QStringLiteral("btc"), binance);
        putCoinbase(QStringLiteral("BTC-USD"), coinbase);
        setRate(rate);
        const auto coin = makeCoin(symbol, currentPrice);
        QCOMPARE(coin->displayPrice(sources()), expected);
    }

    // Ages are measured on a monotonic clock: setting the wall clock back would keep a stale
    // ticker fresh, and hold off reconnecting the stream, for the length of the jump.
    void agesUseAMonotonicClock() {
        // is_steady is a compile-time property of the clock behind Clock::TimePoint.
        QVERIFY(Clock::TimePoint::clock::is_steady);
        const Clock::TimePoint before = Clock::system()->now();
        QVERIFY(Clock::system()->now() >= before);
    }

    // Only ETH tickers exist, so a BTC coin must fall back to its market price.
    void otherCoinsTickersAreNotUsed() {
        putBinance(QStringLiteral("eth"), live("3000", 1s));
        putCoinbase(QStringLiteral("ETH-USD"), live("3000", 1s));
        const auto coin = makeCoin(QStringLiteral("btc"), 43250.5f);
        QCOMPARE(coin->displayPrice(sources()), QStringLiteral("43,250.50"));
    }

    // Both tickers are two minutes old and so stale. The checks after the read show that
    // displayPrice leaves stale entries in the feeds.
    void readingLeavesTheFeedsAlone() {
        putBinance(QStringLiteral("btc"), live("70000", 2min));
        putCoinbase(QStringLiteral("BTC-USD"), live("64000.5", 2min));
        const auto coin = makeCoin(QStringLiteral("btc"), 1.0f);
        QCOMPARE(coin->displayPrice(sources()), QStringLiteral("1.00"));
        QVERIFY(m_binance.contains("btc"));
        QVERIFY(m_coinbase->tickers.contains("BTC-USD"));
    }

    // The model holds only EUR. Choosing EUR gives 100 × 0.92 = 92.00; GBP has no entry, so the
    // price is shown unconverted as 100.00.
    void rateFollowsTheChosenCurrency() {
        ExchangeRate::model() = ExchangeRateModel{true, "USD", "2024-05-02", {{"EUR", 0.92f}}};
        SettingsKeys::fiatCurrency().setValue(QStringLiteral("EUR"));
        const auto coin = makeCoin(QStringLiteral("btc"), 100.0f);
        QCOMPARE(coin->displayPrice(sources()), QStringLiteral("92.00"));
        SettingsKeys::fiatCurrency().setValue(QStringLiteral("GBP"));
        QCOMPARE(coin->displayPrice(sources()), QStringLiteral("100.00"));
    }

    // displayPrice leaves the formatter set to the digits it chose: 0.5 gives 4.
    void formatterKeepsTheLastDigits() {
        const auto coin = makeCoin(QStringLiteral("btc"), 0.5f);
        QCOMPARE(coin->displayPrice(sources()), QStringLiteral("0.5000"));
        QCOMPARE(coin->numberFormatter.minimumFractionDigits(), 4);
        QCOMPARE(coin->numberFormatter.maximumFractionDigits(), 4);
    }

    // Zero and negative prices fall in the 8-digit band, while NaN and infinity get 2.
    void setFractionDigits_data() {
        QTest::addColumn<float>("price");
        QTest::addColumn<int>("digits");
        QTest::newRow("0") << 0.0f << 8;
        QTest::newRow("0.00009") << 0.00009f << 8;
        QTest::newRow("0.0001") << 0.0001f << 6;
        QTest::newRow("0.009999") << 0.009999f << 6;
        QTest::newRow("0.01") << 0.01f << 4;
        QTest::newRow("0.999") << 0.999f << 4;
        QTest::newRow("1") << 1.0f << 2;
        QTest::newRow("65000") << 65000.0f << 2;
        QTest::newRow("negative") << -5.0f << 8;
        QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << 2;
        QTest::newRow("infinity") << std::numeric_limits<float>::infinity() << 2;
    }

    void setFractionDigits() {
        QFETCH(float, price);
        QFETCH(int, digits);
        Coin coin;
        // Start from the other extreme, so both bounds must move.
        coin.numberFormatter.setMinimumFractionDigits(digits == 8 ? 2 : 8);
        coin.numberFormatter.setMaximumFractionDigits(digits == 8 ? 2 : 8);
        coin.setFractionDigits(price);
        QCOMPARE(coin.numberFormatter.minimumFractionDigits(), digits);
        QCOMPARE(coin.numberFormatter.maximumFractionDigits(), digits);
    }
};

// Runs the tests with a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestDisplayPrice)
#include "tst_displayprice.moc"
