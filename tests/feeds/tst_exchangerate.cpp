/*
 * Tests ExchangeRate, the client that fetches a table of dollar-based rates, against a local
 * FakeHttpService. Each test sets the fake's reply for latestPath, builds a client on the joined
 * address with a ManualClock, and calls request() through fetchOnce(). It then checks three things
 * that work together: the completion's error and model, the table kept process-wide in
 * ExchangeRate::model(), and what that table yields for the chosen fiat setting through
 * ExchangeRate::rate() and LivePriceSources::currencySign(). init() empties the settings store and
 * the kept table, so every test starts with no answer yet. The last tests check currencySymbol()
 * and its kept results against the locale walk.
 */
#include "FakeHttpService.h"
#include "ManualClock.h"
#include "TestEnvironment.h"
#include "feeds/BinanceMiniTicker.h"
#include "feeds/CoinbaseHttp.h"
#include "feeds/ExchangeRate.h"
#include "feeds/LivePriceSources.h"
#include "market/Coin.h"
#include "platform/HttpClient.h"
#include "platform/ServiceEndpoints.h"
#include "platform/SharedInstance.h"
#include "settings/SettingsKeys.h"

#include <QNetworkAccessManager>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Path under the fake's base address. The client receives the whole joined URL, so this is also
// the path the fake counts requests on.
const QString latestPath = QStringLiteral("/v6/latest/USD");

// The keyless service's answer, as it comes today.
const QByteArray answer = R"({"result": "success", "provider": "https://www.exchangerate-api.com",)"
                          R"( "documentation": "https://www.exchangerate-api.com/docs/free",)"
                          R"( "terms_of_use": "https://www.exchangerate-api.com/terms",)"
                          R"( "time_last_update_unix": 1714608151,)"
                          R"( "time_last_update_utc": "Thu, 02 May 2024 00:02:31 +0000",)"
                          R"( "time_next_update_unix": 1714695841,)"
                          R"( "time_next_update_utc": "Fri, 03 May 2024 00:24:01 +0000",)"
                          R"( "time_eol_unix": 0, "base_code": "USD",)"
                          R"( "rates": {"USD": 1, "EUR": 0.92, "JPY": 154.3, "BTC": 0.0000251}})";

// What one completion delivered. called tells "not finished" apart from a completion that carried
// neither error nor model, which is what a body that is not a JSON object gives.
struct Outcome {
    bool called = false;
    std::optional<QString> error;
    std::optional<ExchangeRateModel> model;
};

// Builds a kept table directly, with no request, for tests that only need rate() and the sign;
// success defaults to true.
ExchangeRateModel table(const QMap<QString, float> &rates, std::optional<bool> success = true) {
    ExchangeRateModel model;
    model.success = success;
    model.rates = rates;
    return model;
}

} // namespace

class TestExchangeRate : public QObject {
    Q_OBJECT

private:
    // Fetches from the fake and waits for the completion.
    Outcome fetchOnce() {
        // The callback holds its own reference to the result, so the result stays valid however
        // late the completion runs; a copy is returned once called is set.
        auto outcome = std::make_shared<Outcome>();
        m_client->request([outcome](const std::optional<QString> &error,
                                    const std::optional<ExchangeRateModel> &model) {
            outcome->called = true;
            outcome->error = error;
            outcome->model = model;
        });
        // QTRY_VERIFY ends with a plain return when it fails, which cannot compile in a function
        // returning Outcome, so it runs inside a void lambda. It spins the event loop until the
        // completion has run or the wait times out.
        [&] { QTRY_VERIFY(outcome->called); }();
        return *outcome;
    }

    // The fake's base joined with latestPath; init() and freshClient() both give the client this
    // URL, so requestsTheWholeAddressAsGiven can compare against it.
    QUrl rateUrl() const { return ServiceEndpoints::join(m_service->baseUrl(), latestPath); }

    // A new client, so that the one-hour guard of the last answer holds nothing back.
    void freshClient() {
        // The kept table in ExchangeRate::model() is not tied to a client, so it survives here;
        // only the new client's one-hour guard starts empty.
        m_client = std::make_unique<ExchangeRate>(&m_network, rateUrl(), m_clock.get());
    }

    QNetworkAccessManager m_network;
    std::unique_ptr<FakeHttpService> m_service;
    // Owned here and passed as a raw pointer to each client; tests move it forward to cross the
    // one-hour guard.
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<ExchangeRate> m_client;

private Q_SLOTS:
    // Runs once for the whole case; init() then resets the store before every test, since tests
    // write the fiat currency setting.
    void initTestCase() { TestEnvironment::isolateSettings(); }

    void init() {
        TestEnvironment::resetStandardStore();
        // The kept table is shared by every client and lives on between tests, so it is emptied
        // here; tests that expect no answer yet depend on this.
        ExchangeRate::model().reset();
        m_service = std::make_unique<FakeHttpService>();
        QVERIFY(m_service->start());
        m_clock = std::make_unique<ManualClock>();
        // The clock must exist before the client, which is handed a pointer to it.
        m_client = std::make_unique<ExchangeRate>(&m_network, rateUrl(), m_clock.get());
    }

    void cleanup() {
        // The client goes before the fake it talks to.
        m_client.reset();
        m_service.reset();
    }

    // With EUR chosen but no table kept, the factor falls back to 1 and the sign stays the
    // dollar's.
    void beforeAnyAnswer() {
        SettingsKeys::fiatCurrency().setValue(QStringLiteral("EUR"));
        QCOMPARE(ExchangeRate::rate(), 1.0f);
        // A LivePriceSources with empty feed getters is built only to read the sign, which follows
        // the fiat setting and the kept table.
        QCOMPARE(LivePriceSources({}, {}).currencySign(), QStringLiteral("$"));
    }

    // Exactly one request goes out, with an empty query: the client adds nothing to the address it
    // was given.
    void requestsTheWholeAddressAsGiven() {
        m_service->setReply(latestPath, 200, answer);
        fetchOnce();
        QCOMPARE(m_service->requestCount(latestPath), 1);
        QCOMPARE(m_service->requests(latestPath).first().rawQuery, QString());
        QCOMPARE(m_client->url(), rateUrl());
    }

    void defaultAddressIsTheKeylessService() {
        // The override variable is saved, removed and put back, so the default address is read
        // without it and later tests keep their environment.
        const QByteArray saved = qgetenv("QUILLMORE_RATES_URL");
        qunsetenv("QUILLMORE_RATES_URL");
        const QUrl address = ServiceEndpoints::exchangeRates();
        qputenv("QUILLMORE_RATES_URL", saved);
        QCOMPARE(address, QUrl(QStringLiteral("https://open.er-api.com/v6/latest/USD")));
    }

    // How success is derived from "result". The exact lower-case text success gives true. Any
    // other text, a different letter case, or a non-text value gives false. A body with no
    // "result" member leaves success empty, even when a "success" member is present.
    void resultDecidesSuccess_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<std::optional<bool>>("success");
        QTest::newRow("success") << QByteArray(R"({"result": "success", "rates": {}})")
                                 << std::optional<bool>(true);
        QTest::newRow("error") << QByteArray(
                                      R"({"result": "error", "error-type": "unsupported-code"})")
                               << std::optional<bool>(false);
        QTest::newRow("upper case")
            << QByteArray(R"({"result": "SUCCESS"})") << std::optional<bool>(false);
        QTest::newRow("not a text")
            << QByteArray(R"({"result": true})") << std::optional<bool>(false);
        QTest::newRow("no result")
            << QByteArray(R"({"rates": {"EUR": 0.92}})") << std::optional<bool>();
        // The old service's member means nothing to the new form.
        QTest::newRow("old success member")
            << QByteArray(R"({"success": true})") << std::optional<bool>();
    }

    // A model comes back for every row, including the error one: the result is recorded in
    // success, not treated as a failed request.
    void resultDecidesSuccess() {
        QFETCH(QByteArray, body);
        QFETCH(std::optional<bool>, success);
        m_service->setReply(latestPath, 200, body);
        const Outcome outcome = fetchOnce();
        QVERIFY(outcome.model);
        QCOMPARE(outcome.model->success, success);
    }

    // The error answer is kept as the table, but it holds no EUR rate, so rate() is 1 and the sign
    // stays the dollar's.
    void errorAnswerShowsDollars() {
        SettingsKeys::fiatCurrency().setValue(QStringLiteral("EUR"));
        m_service->setReply(latestPath, 200, R"({"result": "error", "error-type": "invalid-key"})");
        fetchOnce();
        QVERIFY(ExchangeRate::model());
        QCOMPARE(ExchangeRate::rate(), 1.0f);
        QCOMPARE(LivePriceSources({}, {}).currencySign(), QStringLiteral("$"));
    }

    // Price shown for btc with both feeds empty, first in dollars, then converted by the kept EUR
    // rate.
    void euroPriceAndSignAfterTheAnswer() {
        SettingsKeys::fiatCurrency().setValue(QStringLiteral("EUR"));
        // Live feeds without network: the market price is the one shown.
        const MiniTickerBasket binance;
        // With a null network and an empty URL this feed never fetches, so it cannot replace the
        // coin's current_price.
        CoinbaseHttp coinbase(nullptr, QUrl(), m_clock.get());
        const LivePriceSources sources([&] { return &binance; }, [&] { return &coinbase; },
                                       m_clock.get());
        auto coin = std::make_shared<Coin>();
        coin->symbol = QStringLiteral("btc");
        coin->current_price = 64000.5f;
        QCOMPARE(coin->displayPrice(sources), QStringLiteral("64,000.50"));
        QCOMPARE(LivePriceSources({}, {}).currencySign(), QStringLiteral("$"));

        m_service->setReply(latestPath, 200, answer);
        fetchOnce();
        // 64000.5 times the EUR rate of 0.92 is 58880.46, written with a group separator and two
        // decimals; the sign switches to the euro's.
        QCOMPARE(coin->displayPrice(sources), QStringLiteral("58,880.46"));
        QCOMPARE(LivePriceSources({}, {}).currencySign(), QStringLiteral("€"));
    }

    // The guard after a success: a fetch within the hour answers from the held table without a
    // request.
    void oneRequestAnHourAfterASuccess() {
        m_service->setReply(latestPath, 200, answer);
        fetchOnce();
        QCOMPARE(m_service->requestCount(latestPath), 1);

        // Within the hour: nothing goes out; the caller gets the table held.
        m_clock->advance(std::chrono::minutes(59));
        const Outcome held = fetchOnce();
        QCOMPARE(m_service->requestCount(latestPath), 1);
        QVERIFY(!held.error);
        QVERIFY(held.model);
        QCOMPARE(held.model->rates.value("EUR"), 0.92f);

        // 59 plus 1 minute reaches the hour and a second request goes out, so the guard holds only
        // while less than 60 minutes have passed.
        m_clock->advance(std::chrono::minutes(1));
        fetchOnce();
        QCOMPARE(m_service->requestCount(latestPath), 2);
    }

    // Failures that must not start the guard: HTTP errors, an answer whose result is error, and a
    // body that is not JSON.
    void failedRequestMayBeRetried_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("too many requests") << 429 << QByteArray("Too Many Requests");
        QTest::newRow("server error") << 500 << QByteArray("oops");
        QTest::newRow("error answer") << 200 << QByteArray(R"({"result": "error"})");
        QTest::newRow("not JSON") << 200 << QByteArray("<html></html>");
    }

    void failedRequestMayBeRetried() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_service->setReply(latestPath, status, body);
        // The failure started no guard, so the second fetch right after it still sends a request,
        // two in all, and the success replaces the table.
        fetchOnce();
        m_service->setReply(latestPath, 200, answer);
        fetchOnce();
        QCOMPARE(m_service->requestCount(latestPath), 2);
        QCOMPARE(ExchangeRate::model()->success, std::optional<bool>(true));
    }

    // Mapping from the answer: base_code to base, time_last_update_utc to date, and rates into a
    // QMap whose keys come out sorted, with small values such as BTC's kept as floats.
    void answerIsMappedAndKept() {
        m_service->setReply(latestPath, 200, answer);
        const Outcome outcome = fetchOnce();
        QCOMPARE(outcome.error, std::optional<QString>());
        QVERIFY(outcome.model);
        QCOMPARE(outcome.model->success, std::optional<bool>(true));
        QCOMPARE(outcome.model->base, QStringLiteral("USD"));
        QCOMPARE(outcome.model->date, QStringLiteral("Thu, 02 May 2024 00:02:31 +0000"));
        QCOMPARE(outcome.model->rates.keys(), (QStringList{"BTC", "EUR", "JPY", "USD"}));
        QCOMPARE(outcome.model->rates.value("USD"), 1.0f);
        QCOMPARE(outcome.model->rates.value("BTC"), 0.0000251f);
        QVERIFY(ExchangeRate::model());
        QCOMPARE(ExchangeRate::model()->rates, outcome.model->rates);
    }

    // Rows for rate(). The code lookup is case-sensitive, so eur finds nothing. A code missing
    // from the table, like GBP, falls back to 1, and then the sign is the dollar's.
    void rateFollowsTheChosenCurrency_data() {
        QTest::addColumn<QString>("fiat");
        QTest::addColumn<float>("rate");
        QTest::addColumn<QString>("sign");
        QTest::newRow("EUR") << "EUR" << 0.92f << "€";
        QTest::newRow("eur is another code") << "eur" << 1.0f << "$";
        QTest::newRow("USD") << "USD" << 1.0f << "$";
        QTest::newRow("missing from the table") << "GBP" << 1.0f << "$";
    }

    void rateFollowsTheChosenCurrency() {
        QFETCH(QString, fiat);
        QFETCH(float, rate);
        QFETCH(QString, sign);
        // Set directly; no request is needed.
        ExchangeRate::model() = table({{"EUR", 0.92f}, {"USD", 1.0f}});
        SettingsKeys::fiatCurrency().setValue(fiat);
        QCOMPARE(ExchangeRate::rate(), rate);
        // Where the factor falls back to 1, the amount is in dollars and so is the sign.
        QCOMPARE(LivePriceSources({}, {}).currencySign(), sign);
    }

    // Rows for the sign with an EUR rate present. success, or any other result text, gives the
    // euro sign. An answer without "result" leaves the sign at dollars.
    void successDecidesTheSignOnly_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("sign");
        QTest::newRow("success") << QByteArray(R"({"result": "success", "rates": {"EUR": 0.92}})")
                                 << "€";
        QTest::newRow("another result with rates")
            << QByteArray(R"({"result": "partial", "rates": {"EUR": 0.92}})") << "€";
        QTest::newRow("no result") << QByteArray(R"({"rates": {"EUR": 0.92}})") << "$";
    }

    // The sign of the title and the rows, for a currency whose symbol is several characters.
    void multiCharacterSignIsUsedWhole_data() {
        QTest::addColumn<QString>("fiat");
        QTest::addColumn<QString>("sign");
        QTest::newRow("CHF") << "CHF"
                             << "CHF";
        QTest::newRow("SEK") << "SEK"
                             << "kr";
    }
    // Both codes are in the answer's rates, so the factor is not 1 and the currency's own sign is
    // used, even when it is several characters long.
    void multiCharacterSignIsUsedWhole() {
        QFETCH(QString, fiat);
        QFETCH(QString, sign);
        SettingsKeys::fiatCurrency().setValue(fiat);
        m_service->setReply(latestPath, 200,
                            R"({"result": "success", "rates": {"CHF": 0.88, "SEK": 10.5}})");
        fetchOnce();
        QCOMPARE(LivePriceSources({}, {}).currencySign(), sign);
    }

    // rate() is the EUR rate of 0.92 in every row, so only the sign tells the rows apart.
    void successDecidesTheSignOnly() {
        QFETCH(QByteArray, body);
        QFETCH(QString, sign);
        SettingsKeys::fiatCurrency().setValue(QStringLiteral("EUR"));
        m_service->setReply(latestPath, 200, body);
        fetchOnce();
        QCOMPARE(ExchangeRate::rate(), 0.92f);
        QCOMPARE(LivePriceSources({}, {}).currencySign(), sign);
    }

    // Rates that are not all numbers: one text or null value, or an array in place of an object.
    void ratesWithANonNumberAreEmpty_data() {
        QTest::addColumn<QByteArray>("rates");
        QTest::newRow("text member") << QByteArray(R"({"EUR": 0.92, "XAU": "n/a"})");
        QTest::newRow("null member") << QByteArray(R"({"EUR": 0.92, "XAU": null})");
        QTest::newRow("rates is an array") << QByteArray(R"([0.92])");
    }

    // One bad value empties the whole table, not just that entry; success still comes out true,
    // and with no EUR rate the factor falls back to 1.
    void ratesWithANonNumberAreEmpty() {
        QFETCH(QByteArray, rates);
        SettingsKeys::fiatCurrency().setValue(QStringLiteral("EUR"));
        m_service->setReply(latestPath, 200, R"({"result": "success", "rates": )" + rates + "}");
        const Outcome outcome = fetchOnce();
        QVERIFY(outcome.model);
        QVERIFY(outcome.model->rates.isEmpty());
        QCOMPARE(outcome.model->success, std::optional<bool>(true));
        QCOMPARE(ExchangeRate::rate(), 1.0f);
    }

    // HTTP failures, and a dropped connection (drop), against a table kept from an earlier
    // success.
    void failureKeepsTheEarlierTable_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("drop");
        QTest::newRow("500") << 500 << false;
        QTest::newRow("404") << 404 << false;
        QTest::newRow("no connection") << 200 << true;
    }

    // A failed request gives a non-empty error and no model, and it leaves the kept table alone,
    // so the EUR rate stays 0.92. When a status came back, the error text names it.
    void failureKeepsTheEarlierTable() {
        QFETCH(int, status);
        QFETCH(bool, drop);
        SettingsKeys::fiatCurrency().setValue(QStringLiteral("EUR"));
        m_service->setReply(latestPath, 200, answer);
        fetchOnce();

        FakeHttpService::Reply failure{status, "Internal Server Error"};
        failure.drop = drop;
        m_service->setReply(latestPath, failure);
        // A new client, so that the guard from the first success does not answer from the held
        // table in place of a request.
        freshClient();
        const Outcome outcome = fetchOnce();
        QVERIFY(outcome.error);
        QVERIFY(!outcome.error->isEmpty());
        QVERIFY(!outcome.model);
        QVERIFY(ExchangeRate::model());
        QCOMPARE(ExchangeRate::rate(), 0.92f);
        if (!drop)
            QVERIFY2(outcome.error->contains(QString::number(status)), qPrintable(*outcome.error));
    }

    // Bodies that do not parse to a JSON object: an HTML page, an array, and nothing at all.
    void bodyThatIsNotJsonDropsTheTable_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("HTML page") << QByteArray("<!DOCTYPE html><html><body>Busy</body></html>");
        QTest::newRow("JSON array") << QByteArray(R"([{"rates": {"EUR": 0.92}}])");
        QTest::newRow("empty") << QByteArray();
    }

    // Unlike an HTTP failure, such a body ends with neither error nor model and clears the kept
    // table, so the factor returns to 1 and the sign to the dollar's.
    void bodyThatIsNotJsonDropsTheTable() {
        QFETCH(QByteArray, body);
        SettingsKeys::fiatCurrency().setValue(QStringLiteral("EUR"));
        m_service->setReply(latestPath, 200, answer);
        fetchOnce();

        m_service->setReply(latestPath, FakeHttpService::Reply{200, body, "text/html"});
        freshClient();
        const Outcome outcome = fetchOnce();
        QVERIFY(!outcome.error);
        QVERIFY(!outcome.model);
        QVERIFY(!ExchangeRate::model());
        QCOMPARE(ExchangeRate::rate(), 1.0f);
        QCOMPARE(LivePriceSources({}, {}).currencySign(), QStringLiteral("$"));
    }

    // A body whose bytes do not decode as text is an error, and the table from the first answer
    // stays kept, as its date shows.
    void bodyThatIsNotTextIsAFailure() {
        m_service->setReply(latestPath, 200, answer);
        fetchOnce();
        m_service->setReply(latestPath, 200,
                            QByteArray("{\"result\": \"success\", \"x\": \"\xff\xfe\"}"));
        freshClient();
        const Outcome outcome = fetchOnce();
        QVERIFY(outcome.error);
        QVERIFY(!outcome.model);
        QVERIFY(ExchangeRate::model());
        QCOMPARE(ExchangeRate::model()->date, QStringLiteral("Thu, 02 May 2024 00:02:31 +0000"));
    }

    void sharedFetchWithoutCompletion() {
        // The process-wide client is made once, on first use, by the maker the program installs;
        // it requests the whole address it is given.
        m_service->setReply(latestPath, 200, answer);
        const QUrl url = rateUrl();
        int made = 0;
        // The maker counts its calls, so two calls to shared() must make exactly one client; it
        // builds that client without a clock.
        SharedInstance<ExchangeRate>::setMaker([this, url, &made] {
            ++made;
            return new ExchangeRate(&m_network, url);
        });
        QCOMPARE(ExchangeRate::shared(), ExchangeRate::shared());
        QCOMPARE(made, 1);
        QCOMPARE(ExchangeRate::shared()->url(), m_client->url());
        // Fetched with an empty completion; the kept table is still filled, which is what the wait
        // checks.
        ExchangeRate::fetch({});
        QTRY_VERIFY(ExchangeRate::model());
        QCOMPARE(ExchangeRate::model()->base, QStringLiteral("USD"));
    }

    // Rows for currencySymbol(): a code no locale uses, a lower-case code and the empty code all
    // give an empty text.
    void currencySymbols_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("EUR") << "EUR"
                             << "€";
        QTest::newRow("USD") << "USD"
                             << "$";
        QTest::newRow("GBP") << "GBP"
                             << "£";
        // No locale writes these with one character: the shortest symbol a locale uses.
        QTest::newRow("CHF") << "CHF"
                             << "CHF";
        QTest::newRow("SEK") << "SEK"
                             << "kr";
        QTest::newRow("code no locale uses") << "XQQ"
                                             << "";
        QTest::newRow("lower case") << "eur"
                                    << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void currencySymbols() {
        QFETCH(QString, code);
        QFETCH(QString, symbol);
        QCOMPARE(currencySymbol(code), symbol);
        // Asked again, from what was kept.
        QCOMPARE(currencySymbol(code), symbol);
    }

    // For each code, the first call (which fills what is kept) and the second call (served from
    // it) both equal a fresh walk of the locales.
    void keptSymbolsEqualTheWalk() {
        const QStringList codes{"EUR", "USD", "JPY", "CHF", "CNY", "INR", "BRL", "AED",
                                "SEK", "CAD", "AUD", "KRW", "RUB", "XQQ", "eur", ""};
        for (const QString &code : codes) {
            QCOMPARE(currencySymbol(code), currencySymbolFromLocales(code));
            QCOMPARE(currencySymbol(code), currencySymbolFromLocales(code));
        }
    }
};

QTEST_GUILESS_MAIN(TestExchangeRate)
#include "tst_exchangerate.moc"
