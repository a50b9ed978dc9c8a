#include "FakeHttpService.h"
#include "TestEnvironment.h"
#include "feeds/ExchangeRate.h"
#include "feeds/LivePriceSources.h"
#include "platform/HttpClient.h"
#include "platform/SharedInstance.h"
#include "settings/SettingsKeys.h"

#include <QNetworkAccessManager>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

const QString latestPath = QStringLiteral("/latest");

const QByteArray answer =
    R"({"motd": {"msg": "hi"}, "success": true, "base": "USD", "date": "2024-05-02",
        "rates": {"EUR": 0.92, "USD": 1, "JPY": 154.3, "BTC": 0.0000251}})";

struct Outcome {
    bool called = false;
    std::optional<QString> error;
    std::optional<ExchangeRateModel> model;
};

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
        auto outcome = std::make_shared<Outcome>();
        m_client->request([outcome](const std::optional<QString> &error,
                                    const std::optional<ExchangeRateModel> &model) {
            outcome->called = true;
            outcome->error = error;
            outcome->model = model;
        });
        [&] { QTRY_VERIFY(outcome->called); }();
        return *outcome;
    }

    QNetworkAccessManager m_network;
    std::unique_ptr<FakeHttpService> m_service;
    std::unique_ptr<ExchangeRate> m_client;

private Q_SLOTS:
    void initTestCase() { TestEnvironment::isolateSettings(); }

    void init() {
        TestEnvironment::resetStandardStore();
        ExchangeRate::model().reset();
        m_service = std::make_unique<FakeHttpService>();
        QVERIFY(m_service->start());
        m_client = std::make_unique<ExchangeRate>(&m_network, m_service->baseUrl());
    }

    void cleanup() {
        m_client.reset();
        m_service.reset();
    }

    void beforeAnyAnswer() {
        SettingsKeys::fiatCurrency().setValue(QStringLiteral("EUR"));
        QCOMPARE(ExchangeRate::rate(), 1.0f);
        QCOMPARE(LivePriceSources({}, {}).currencySign(), QStringLiteral("$"));
    }

    void requestsLatestWithBaseUsd() {
        m_service->setReply(latestPath, 200, answer);
        fetchOnce();
        QCOMPARE(m_service->requestCount(latestPath), 1);
        QCOMPARE(m_service->requests(latestPath).first().rawQuery, QStringLiteral("base=usd"));
        QCOMPARE(m_client->url().path(), latestPath);
        QCOMPARE(m_client->url().query(), QStringLiteral("base=usd"));
    }

    void answerIsMappedAndKept() {
        m_service->setReply(latestPath, 200, answer);
        const Outcome outcome = fetchOnce();
        QCOMPARE(outcome.error, std::optional<QString>());
        QVERIFY(outcome.model);
        QCOMPARE(outcome.model->success, std::optional<bool>(true));
        QCOMPARE(outcome.model->base, QStringLiteral("USD"));
        QCOMPARE(outcome.model->date, QStringLiteral("2024-05-02"));
        QCOMPARE(outcome.model->rates.keys(), (QStringList{"BTC", "EUR", "JPY", "USD"}));
        QCOMPARE(outcome.model->rates.value("BTC"), 0.0000251f);
        QVERIFY(ExchangeRate::model());
        QCOMPARE(ExchangeRate::model()->rates, outcome.model->rates);
    }

    void rateFollowsTheChosenCurrency_data() {
        QTest::addColumn<QString>("fiat");
        QTest::addColumn<float>("rate");
        QTest::newRow("EUR") << "EUR" << 0.92f;
        QTest::newRow("eur is another code") << "eur" << 1.0f;
        QTest::newRow("USD") << "USD" << 1.0f;
        QTest::newRow("missing from the table") << "GBP" << 1.0f;
    }

    void rateFollowsTheChosenCurrency() {
        QFETCH(QString, fiat);
        QFETCH(float, rate);
        ExchangeRate::model() = table({{"EUR", 0.92f}, {"USD", 1.0f}});
        SettingsKeys::fiatCurrency().setValue(fiat);
        QCOMPARE(ExchangeRate::rate(), rate);
    }

    void successDecidesTheSignOnly_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("sign");
        QTest::newRow("success true")
            << QByteArray(R"({"success": true, "rates": {"EUR": 0.92}})") << "€";
        QTest::newRow("success false")
            << QByteArray(R"({"success": false, "rates": {"EUR": 0.92}})") << "€";
        QTest::newRow("success absent") << QByteArray(R"({"rates": {"EUR": 0.92}})") << "$";
        QTest::newRow("success not a boolean")
            << QByteArray(R"({"success": "yes", "rates": {"EUR": 0.92}})") << "$";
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
    void multiCharacterSignIsUsedWhole() {
        QFETCH(QString, fiat);
        QFETCH(QString, sign);
        SettingsKeys::fiatCurrency().setValue(fiat);
        m_service->setReply(latestPath, 200,
                            R"({"success": true, "rates": {"CHF": 0.88, "SEK": 10.5}})");
        fetchOnce();
        QCOMPARE(LivePriceSources({}, {}).currencySign(), sign);
    }

    void successDecidesTheSignOnly() {
        QFETCH(QByteArray, body);
        QFETCH(QString, sign);
        SettingsKeys::fiatCurrency().setValue(QStringLiteral("EUR"));
        m_service->setReply(latestPath, 200, body);
        fetchOnce();
        QCOMPARE(ExchangeRate::rate(), 0.92f);
        QCOMPARE(LivePriceSources({}, {}).currencySign(), sign);
    }

    void ratesWithANonNumberAreEmpty_data() {
        QTest::addColumn<QByteArray>("rates");
        QTest::newRow("text member") << QByteArray(R"({"EUR": 0.92, "XAU": "n/a"})");
        QTest::newRow("null member") << QByteArray(R"({"EUR": 0.92, "XAU": null})");
        QTest::newRow("rates is an array") << QByteArray(R"([0.92])");
    }

    void ratesWithANonNumberAreEmpty() {
        QFETCH(QByteArray, rates);
        SettingsKeys::fiatCurrency().setValue(QStringLiteral("EUR"));
        m_service->setReply(latestPath, 200, R"({"success": true, "rates": )" + rates + "}");
        const Outcome outcome = fetchOnce();
        QVERIFY(outcome.model);
        QVERIFY(outcome.model->rates.isEmpty());
        QCOMPARE(outcome.model->success, std::optional<bool>(true));
        QCOMPARE(ExchangeRate::rate(), 1.0f);
    }

    void failureKeepsTheEarlierTable_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("drop");
        QTest::newRow("500") << 500 << false;
        QTest::newRow("404") << 404 << false;
        QTest::newRow("no connection") << 200 << true;
    }

    void failureKeepsTheEarlierTable() {
        QFETCH(int, status);
        QFETCH(bool, drop);
        SettingsKeys::fiatCurrency().setValue(QStringLiteral("EUR"));
        m_service->setReply(latestPath, 200, answer);
        fetchOnce();

        FakeHttpService::Reply failure{status, "Internal Server Error"};
        failure.drop = drop;
        m_service->setReply(latestPath, failure);
        const Outcome outcome = fetchOnce();
        QVERIFY(outcome.error);
        QVERIFY(!outcome.error->isEmpty());
        QVERIFY(!outcome.model);
        QVERIFY(ExchangeRate::model());
        QCOMPARE(ExchangeRate::rate(), 0.92f);
        if (!drop)
            QVERIFY2(outcome.error->contains(QString::number(status)), qPrintable(*outcome.error));
    }

    void bodyThatIsNotJsonDropsTheTable_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("HTML page") << QByteArray("<!DOCTYPE html><html><body>Busy</body></html>");
        QTest::newRow("JSON array") << QByteArray(R"([{"rates": {"EUR": 0.92}}])");
        QTest::newRow("empty") << QByteArray();
    }

    void bodyThatIsNotJsonDropsTheTable() {
        QFETCH(QByteArray, body);
        SettingsKeys::fiatCurrency().setValue(QStringLiteral("EUR"));
        m_service->setReply(latestPath, 200, answer);
        fetchOnce();

        m_service->setReply(latestPath, FakeHttpService::Reply{200, body, "text/html"});
        const Outcome outcome = fetchOnce();
        QVERIFY(!outcome.error);
        QVERIFY(!outcome.model);
        QVERIFY(!ExchangeRate::model());
        QCOMPARE(ExchangeRate::rate(), 1.0f);
        QCOMPARE(LivePriceSources({}, {}).currencySign(), QStringLiteral("$"));
    }

    void bodyThatIsNotTextIsAFailure() {
        m_service->setReply(latestPath, 200, answer);
        fetchOnce();
        m_service->setReply(latestPath, 200,
                            QByteArray("{\"success\": true, \"x\": \"\xff\xfe\"}"));
        const Outcome outcome = fetchOnce();
        QVERIFY(outcome.error);
        QVERIFY(!outcome.model);
        QVERIFY(ExchangeRate::model());
        QCOMPARE(ExchangeRate::model()->date, QStringLiteral("2024-05-02"));
    }

    void sharedFetchWithoutCompletion() {
        // The process-wide client is made once, on first use, by the maker the program installs.
        m_service->setReply(latestPath, 200, answer);
        const QUrl base = m_service->baseUrl();
        int made = 0;
        SharedInstance<ExchangeRate>::setMaker([this, base, &made] {
            ++made;
            return new ExchangeRate(&m_network, base);
        });
        QCOMPARE(ExchangeRate::shared(), ExchangeRate::shared());
        QCOMPARE(made, 1);
        QCOMPARE(ExchangeRate::shared()->url(), m_client->url());
        ExchangeRate::fetch({});
        QTRY_VERIFY(ExchangeRate::model());
        QCOMPARE(ExchangeRate::model()->base, QStringLiteral("USD"));
    }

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
