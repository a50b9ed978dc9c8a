#include "FakeHttpService.h"
#include "LogCapture.h"
#include "ManualClock.h"
#include "RecordIds.h"
#include "TestEnvironment.h"
#include "market/DataCenter.h"
#include "market/MarketLists.h"
#include "platform/ConnectivityMonitor.h"
#include "settings/SettingsKeys.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTest>

class TestDataCenter : public QObject {
    Q_OBJECT

    QNetworkAccessManager m_network;
    std::unique_ptr<FakeMarketService> m_service;
    int m_liveFeedTouches = 0;
    int m_fallbackFetches = 0;
    int m_rateFetches = 0;
    ManualClock m_clock;

    std::unique_ptr<DataCenter> makeDataCenter(const QUrl &url = {}, bool pollOnTimer = true) {
        DataCenter::Services services = m_service->dataCenterServices(&m_network);
        services.clock = &m_clock;
        if (!url.isEmpty())
            services.marketDataUrl = url;
        services.pollOnTimer = pollOnTimer;
        services.touchLiveFeed = [this] { ++m_liveFeedTouches; };
        services.fetchFallbackTickers = [this] { ++m_fallbackFetches; };
        services.fetchRates = [this](RatesCompletion) { ++m_rateFetches; };
        return std::make_unique<DataCenter>(services);
    }

    // Waits until the probe has reported the service unreachable.
    static void waitForOfflineProbe(DataCenter &dc) {
        QTRY_VERIFY(dc.connectivity()->hasReported() && !dc.connectivity()->isConnected());
    }
    // The network flag false after the markets have answered, whichever came first: the probe
    // finds the service back, then gone again (a data center that polls on no timer, so that
    // no answer sets the flag again).
    void goOffline(DataCenter &dc) {
        waitForOfflineProbe(dc);
        // What the connected handler fetches has answered before this returns, so that no line
        // of it lands in the caller's log.
        const bool fetchesExchanges = exchanges().isEmpty();
        const bool fetchesCatalogue = coinList().isEmpty();
        LogCapture settling;
        m_service->setProbeOnline(true);
        dc.connectivity()->checkConnectivity();
        QTRY_VERIFY(dc.connectivity()->isConnected());
        m_service->setProbeOnline(false);
        dc.connectivity()->checkConnectivity();
        QTRY_VERIFY(!dc.netwoarkAvailable());
        QTRY_VERIFY(!dc.connectivity()->isConnected());
        const auto answered = [&settling](const QStringList &prefixes) {
            for (const QString &line : settling.lines()) {
                for (const QString &prefix : prefixes) {
                    if (line.startsWith(prefix))
                        return true;
                }
            }
            return false;
        };
        if (fetchesExchanges)
            QTRY_VERIFY(answered(
                {"CoinGecko exchanges: ", "\"top250 exchanges get\"", "Exchange list answer"}));
        if (fetchesCatalogue)
            QTRY_VERIFY(answered({"\"Fetch Search List Finished\"", "\"Fetch Search Got Error"}));
    }

private Q_SLOTS:
    void initTestCase() { TestEnvironment::isolateSettings(); }

    void init() {
        TestEnvironment::resetStandardStore();
        m_service = std::make_unique<FakeMarketService>();
        QVERIFY(m_service->start());
        m_liveFeedTouches = m_fallbackFetches = m_rateFetches = 0;
    }

    void creationRequestsMarketsAtOnce() {
        m_service->setProbeOnline(false);
        auto dc = makeDataCenter();
        QTRY_COMPARE(m_service->marketsRequestCount(), 1);
        QCOMPARE(m_service->requests(FakeMarketService::marketsPath).first().rawQuery,
                 QStringLiteral("ids=bitcoin%2Cethereum%2Cbinancecoin%2Ccardano%2Cpolkadot%2C"
                                "uniswap%2Csolana%2Cdogecoin&per_page=100&sparkline=true&"
                                "vs_currency=usd"));
        waitForOfflineProbe(*dc);
        QTest::qWait(100);
        QCOMPARE(m_service->marketsRequestCount(), 1);
    }

    void emptyFavouritesSendNothingAtCreation() {
        SettingsKeys::favoriteCoins().setValue({});
        m_service->setProbeOnline(false);
        auto dc = makeDataCenter();
        waitForOfflineProbe(*dc);
        QTest::qWait(100);
        QCOMPARE(m_service->marketsRequestCount(), 0);
    }

    void responseFollowsFavouritesOrder() {
        SettingsKeys::favoriteCoins().setValue({"bitcoin", "ethereum", "solana"});
        m_service->setProbeOnline(false);
        m_service->setMarkets(
            FakeMarketService::marketsFor({"solana", "unknown", "bitcoin", "ethereum"}));
        auto dc = makeDataCenter();
        QTRY_COMPARE(idsOf(dc->favoriteCoins()), (QStringList{"bitcoin", "ethereum", "solana"}));
        QCOMPARE(dc->statusbar_coins().keys(), QStringList{"bitcoin"});
        QCOMPARE(dc->statusbar_coins().value("bitcoin"), dc->favoriteCoins().first());
    }

    void singleObjectMapsToOneRecord_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("favourite") << "ethereum" << QStringList{"ethereum"};
        QTest::newRow("not a favourite") << "tether" << QStringList{};
    }
    void singleObjectMapsToOneRecord() {
        QFETCH(QString, id);
        QFETCH(QStringList, expected);
        m_service->setProbeOnline(false);
        m_service->setMarkets(QJsonDocument(QJsonObject{{"id", id}}).toJson());
        LogCapture log;
        auto dc = makeDataCenter();
        QTRY_VERIFY(log.contains("\"Update coins from CoinGecko\""));
        QCOMPARE(idsOf(dc->favoriteCoins()), expected);
    }

    void pinnedIdStoredTwicePublishesTwice() {
        SettingsKeys::statusbarIds().setValue({"bitcoin", "ethereum", "bitcoin"});
        m_service->setProbeOnline(false);
        m_service->setMarkets(FakeMarketService::marketsFor({"bitcoin", "ethereum"}));
        auto dc = makeDataCenter();
        QList<QStringList> publications;
        Cancellable token =
            dc->statusbar_coins.subscribe([&](const CoinMap &map) { publications << map.keys(); });
        QTRY_COMPARE(publications.size(), 4);
        QCOMPARE(publications.at(1), QStringList{"bitcoin"});
        QCOMPARE(publications.at(2), QStringList{"bitcoin"});
        QCOMPARE(publications.at(3), (QStringList{"bitcoin", "ethereum"}));
    }

    void pinnedCoinMissingFromAnswerKeepsItsRecord() {
        m_service->setProbeOnline(false);
        m_service->setMarkets(FakeMarketService::marketsFor({"bitcoin", "ethereum"}));
        auto dc = makeDataCenter();
        QTRY_VERIFY(dc->statusbar_coins().contains("bitcoin"));
        const CoinPtr first = dc->statusbar_coins().value("bitcoin");

        m_service->setMarkets(FakeMarketService::marketsFor({"ethereum"}));
        LogCapture log;
        dc->update_featured_coins();
        QTRY_VERIFY(log.contains("\"Update coins from CoinGecko\""));
        QCOMPARE(idsOf(dc->favoriteCoins()), QStringList{"ethereum"});
        QCOMPARE(dc->statusbar_coins().value("bitcoin"), first);
    }

    void connectedHandlerStartsTimerTwiceAndPolls() {
        LogCapture log;
        auto dc = makeDataCenter();
        QTRY_VERIFY(log.contains("\"network is connected - coingecko\""));
        QCOMPARE(log.count("\"set datacenter timer: 5\""), 2);
        QCOMPARE(m_liveFeedTouches, 1);
        QCOMPARE(m_rateFetches, 1);
        QVERIFY(dc->netwoarkAvailable());
        QVERIFY(dc->isTimerActive());
        // The first tick comes at once: a fallback fetch and a markets request beside the one of
        // creation.
        QTRY_VERIFY(m_fallbackFetches >= 1);
        QTRY_VERIFY(m_service->marketsRequestCount() >= 2);
        // The log lines come in the stated order.
        const int connected = int(log.lines().indexOf("\"network is connected - coingecko\""));
        QVERIFY(connected < log.lines().indexOf("\"set datacenter timer: 5\""));
    }

    // The connected handler fills the exchange list and the catalogue when they are missing,
    // and only then.
    void connectedHandlerFetchesMissingLists_data() {
        QTest::addColumn<bool>("missing");
        QTest::newRow("missing") << true;
        QTest::newRow("present") << false;
    }
    void connectedHandlerFetchesMissingLists() {
        QFETCH(bool, missing);
        exchanges().clear();
        coinList().clear();
        if (!missing) {
            Exchange kept;
            kept.id = QStringLiteral("kept");
            exchanges() = {kept};
            CoinSearchModel::Fields fields;
            fields.id = QStringLiteral("bitcoin");
            coinList() = {std::make_shared<CoinSearchModel>(fields)};
        }
        m_service->setReply(QStringLiteral("/api/v3/exchanges"), 200, R"([{"id": "binance"}])");
        m_service->setReply(QStringLiteral("/api/v3/search"), 200,
                            R"({"coins": [{"id": "ethereum"}]})");
        LogCapture log;
        // Without the poll timer, so that the markets requests counted below are the test's own.
        auto dc = makeDataCenter({}, false);
        QTRY_VERIFY(log.contains("\"network is connected - coingecko\""));
        if (missing) {
            QTRY_COMPARE(exchanges().size(), 1);
            QCOMPARE(exchanges().first().id, std::optional<QString>("binance"));
            QTRY_COMPARE(coinList().size(), 1);
            QCOMPARE(coinList().first()->id(), std::optional<QString>("ethereum"));
            QCOMPARE(m_service->requests("/api/v3/exchanges").first().rawQuery,
                     QStringLiteral("page=1&per_page=250"));
            QCOMPARE(m_service->requests("/api/v3/search").first().rawQuery,
                     QStringLiteral("locale=en"));
        } else {
            // The creation's markets request, then one after connecting: anything the connected
            // handler sent has arrived by the time the second one has.
            QTRY_COMPARE(m_service->marketsRequestCount(), 1);
            dc->update_featured_coins();
            QTRY_COMPARE(m_service->marketsRequestCount(), 2);
            QCOMPARE(m_service->requestCount("/api/v3/exchanges"), 0);
            QCOMPARE(m_service->requestCount("/api/v3/search"), 0);
            QCOMPARE(exchanges().first().id, std::optional<QString>("kept"));
        }
        exchanges().clear();
        coinList().clear();
    }

    void exchangeRateResponseStoresTheModelOrLogs() {
        m_service->setProbeOnline(false);
        auto dc = makeDataCenter();
        exchangeRate().reset();
        ExchangeRateModel model;
        model.success = true;
        model.rates.insert(QStringLiteral("EUR"), 0.92f);
        LogCapture log;
        dc->onExchangeRateResponse(std::nullopt, model);
        QVERIFY(exchangeRate());
        QCOMPARE(exchangeRate()->rates, model.rates);
        QVERIFY(log.lines().isEmpty());

        // An error keeps the table and is logged as one debug line.
        dc->onExchangeRateResponse(QStringLiteral("timed out"), std::nullopt);
        QCOMPARE(log.lines(), QStringList{"\"Exchange Rate get errorOptional(timed out)\""});
        QVERIFY(exchangeRate());
        QCOMPARE(exchangeRate()->rates, model.rates);

        // No error and no model (a body that is not JSON): the table goes.
        dc->onExchangeRateResponse(std::nullopt, std::nullopt);
        QVERIFY(!exchangeRate());
    }

    void frequencyChangeRestartsTimer() {
        LogCapture log;
        auto dc = makeDataCenter();
        QTRY_COMPARE(log.count("\"set datacenter timer: 5\""), 2);
        QTRY_VERIFY(m_fallbackFetches >= 1);
        const int fetches = m_fallbackFetches;
        SettingsKeys::updateFrequency().setValue(30);
        QVERIFY(log.contains("\"set datacenter timer: 30\""));
        // The restarted timer ticks at once.
        QTRY_COMPARE(m_fallbackFetches, fetches + 1);
    }

    // The timer's interval is an int of milliseconds: a longer stored interval used to stop
    // polling, wrap to 0.7 s, or overflow a multiplication at start.
    void extremeFrequencyKeepsPolling_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<qint64>("expectedMs");
        const qint64 longest = 2147483000;
        QTest::newRow("default") << qint64(5) << qint64(5000);
        QTest::newRow("zero") << qint64(0) << qint64(1000);
        QTest::newRow("negative") << qint64(-7) << qint64(1000);
        QTest::newRow("longest held") << qint64(2147483) << longest;
        QTest::newRow("stops the timer") << qint64(2147484) << longest;
        QTest::newRow("wraps to 0.7 s") << qint64(4294968) << longest;
        QTest::newRow("overflows") << qint64(9223372036854776) << longest;
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << longest;
    }
    void extremeFrequencyKeepsPolling() {
        QFETCH(qint64, seconds);
        QFETCH(qint64, expectedMs);
        SettingsKeys::updateFrequency().setValue(seconds);
        auto dc = makeDataCenter();
        LogCapture log;
        dc->setTimer();
        QVERIFY(log.contains(QStringLiteral("\"set datacenter timer: %1\"").arg(seconds)));
        QCOMPARE(dc->pollingInterval(), std::chrono::milliseconds(expectedMs));
        // The first tick comes at once; the timer then keeps running.
        QTRY_VERIFY(m_fallbackFetches >= 1);
        QVERIFY(dc->isTimerActive());
    }

    void disconnectedProbeStopsTicks() {
        SettingsKeys::updateFrequency().setValue(1);
        // No markets answer comes until the popup asks below: a good answer in flight when the
        // probe reports would set the flag again, as it should.
        FakeHttpService::Reply stuck{200, "[]"};
        stuck.delay = std::chrono::minutes(5);
        m_service->setReply(FakeMarketService::marketsPath, stuck);
        LogCapture log;
        auto dc = makeDataCenter();
        QTRY_VERIFY(m_fallbackFetches >= 1);
        m_service->setProbeOnline(false);
        dc->connectivity()->checkConnectivity();
        QTRY_VERIFY(log.contains("\"network is disconnected, stop tasks - coingecko\""));
        QVERIFY(!dc->netwoarkAvailable());
        QVERIFY(!dc->isTimerActive());
        const int fetches = m_fallbackFetches;
        QTest::qWait(1500);
        QCOMPARE(m_fallbackFetches, fetches);

        // Opening the popup still asks, and a good answer sets the flag again without polling.
        m_service->setMarkets(FakeMarketService::marketsFor({"bitcoin"}));
        dc->update_featured_coins();
        QTRY_VERIFY(dc->netwoarkAvailable());
        QVERIFY(!dc->isTimerActive());
    }

    void failedRequestKeepsState_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("drop");
        QTest::newRow("500") << 500 << 0 << false;
        QTest::newRow("time-out") << 200 << 3000 << false;
        QTest::newRow("dropped") << 200 << 0 << true;
    }
    void failedRequestKeepsState() {
        QFETCH(int, status);
        QFETCH(int, delayMs);
        QFETCH(bool, drop);
        m_service->setProbeOnline(false);
        m_service->setMarkets(FakeMarketService::marketsFor({"bitcoin", "ethereum"}));
        auto dc = makeDataCenter({}, false);
        dc->httpClient()->setTimeout(std::chrono::milliseconds(300));
        QTRY_COMPARE(dc->favoriteCoins().size(), 2);
        goOffline(*dc);
        const QList<CoinPtr> before = dc->favoriteCoins();
        const CoinMap pinned = dc->statusbar_coins();

        FakeHttpService::Reply reply{status, FakeMarketService::marketsFor({"solana"})};
        reply.delay = std::chrono::milliseconds(delayMs);
        reply.drop = drop;
        m_service->setReply(FakeMarketService::marketsPath, reply);
        int changes = 0;
        connect(dc.get(), &DataCenter::objectWillChange, this, [&] { ++changes; });
        LogCapture log;
        dc->update_featured_coins();
        QTRY_COMPARE(log.lines().size(), 1);
        // The plain form, naming the service that failed.
        QVERIFY2(log.lines().first().startsWith("CoinGecko markets: "),
                 qPrintable(log.lines().first()));
        QCOMPARE(changes, 0);
        QCOMPARE(dc->favoriteCoins(), before);
        QCOMPARE(dc->statusbar_coins(), pinned);
        QVERIFY(!dc->netwoarkAvailable());
    }

    void refusedConnectionLogsAndPublishesNothing() {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QUrl url(QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort()));
        closed.close();
        LogCapture log;
        auto dc = makeDataCenter(url);
        QTRY_VERIFY(log.contains("\"network is disconnected, stop tasks - coingecko\""));
        QTRY_VERIFY(log.lines().size() >= 3);
        QVERIFY(dc->favoriteCoins().isEmpty());
        QVERIFY(dc->statusbar_coins().isEmpty());
    }

    void unusableBodyKeepsState_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("garbage") << QByteArray("<html>busy</html>");
        QTest::newRow("not UTF-8") << QByteArray("[{\"id\":\"bitcoin\xff\xfe\"}]");
        QTest::newRow("number") << QByteArray("42");
        QTest::newRow("empty") << QByteArray();
    }
    void unusableBodyKeepsState() {
        QFETCH(QByteArray, body);
        m_service->setProbeOnline(false);
        m_service->setMarkets(FakeMarketService::marketsFor({"bitcoin", "ethereum"}));
        auto dc = makeDataCenter({}, false);
        QTRY_COMPARE(dc->favoriteCoins().size(), 2);
        goOffline(*dc);
        const QList<CoinPtr> before = dc->favoriteCoins();

        m_service->setMarkets(body);
        const int requests = m_service->marketsRequestCount();
        dc->update_featured_coins();
        QTRY_COMPARE(m_service->marketsRequestCount(), requests + 1);
        // A usable answer is success: the flag comes back even though nothing maps.
        QTRY_VERIFY(dc->netwoarkAvailable());
        QCOMPARE(dc->favoriteCoins(), before);
    }

    // A coin added while a poll is under way: the poll's answer, arriving last, used to drop the
    // new coin until the next poll.
    void olderAnswerNeverReplacesANewerOne() {
        SettingsKeys::favoriteCoins().setValue({"bitcoin"});
        m_service->setProbeOnline(false);
        m_service->setMarkets(FakeMarketService::marketsFor({"bitcoin"}));
        auto dc = makeDataCenter();
        QTRY_COMPARE(idsOf(dc->favoriteCoins()), QStringList{"bitcoin"});
        waitForOfflineProbe(*dc);

        FakeHttpService::Reply slow{200, FakeMarketService::marketsFor({"bitcoin"})};
        slow.delay = std::chrono::milliseconds(300);
        m_service->setReply(FakeMarketService::marketsPath, slow);
        const int requests = m_service->marketsRequestCount();
        // Markets answers that have come in (the replies are deleted after they finish).
        int marketsAnswers = 0;
        const QObject counting;
        connect(&m_network, &QNetworkAccessManager::finished, &counting,
                [&marketsAnswers](QNetworkReply *reply) {
                    if (reply->url().path() == FakeMarketService::marketsPath)
                        ++marketsAnswers;
                });
        dc->update_featured_coins();
        QTRY_COMPARE(m_service->marketsRequestCount(), requests + 1);
        m_service->setMarkets(FakeMarketService::marketsFor({"bitcoin", "ethereum"}));
        SettingsKeys::favoriteCoins().setValue({"bitcoin", "ethereum"});
        QTRY_COMPARE(idsOf(dc->favoriteCoins()), (QStringList{"bitcoin", "ethereum"}));

        LogCapture log;
        // Both answers in: the slow one has come last.
        QTRY_COMPARE(marketsAnswers, 2);
        QCOMPARE(idsOf(dc->favoriteCoins()), (QStringList{"bitcoin", "ethereum"}));
        QVERIFY(!log.contains("\"Update coins from CoinGecko\""));
    }

    // Answers slower than the polling interval are overtaken by the next request every time:
    // dropping every overtaken answer left the favourites empty for good.
    void overtakenAnswerAppliesWhileNothingNewerHas() {
        SettingsKeys::favoriteCoins().setValue({"bitcoin", "ethereum"});
        m_service->setProbeOnline(false);
        FakeHttpService::Reply slow{200, FakeMarketService::marketsFor({"bitcoin", "ethereum"})};
        slow.delay = std::chrono::seconds(1);
        m_service->setReply(FakeMarketService::marketsPath, slow);
        auto dc = makeDataCenter();
        QTRY_COMPARE(m_service->marketsRequestCount(), 1);

        // The next request's answer does not come while the test runs.
        FakeHttpService::Reply stuck{200, "[]"};
        stuck.delay = std::chrono::minutes(5);
        m_service->setReply(FakeMarketService::marketsPath, stuck);
        // Still unanswered when overtaken, or the test shows nothing.
        QVERIFY(dc->favoriteCoins().isEmpty());
        dc->update_featured_coins();
        QTRY_COMPARE(m_service->marketsRequestCount(), 2);
        QTRY_COMPARE(idsOf(dc->favoriteCoins()), (QStringList{"bitcoin", "ethereum"}));
        QVERIFY(dc->netwoarkAvailable());
    }

    // The market-data service gone while the network stays up: the probe only ran on changes of
    // the network, so the panel kept the last prices as if fresh, and no banner came.
    void serviceOutageIsShownAndEndsWhenItReturns() {
        SettingsKeys::updateFrequency().setValue(1);
        m_service->setMarkets(FakeMarketService::marketsFor({"bitcoin", "ethereum"}));
        auto dc = makeDataCenter();
        // The re-checks while the service is gone come at one pace; a short one here.
        dc->connectivity()->setRetryIntervals(std::chrono::milliseconds(100),
                                              std::chrono::milliseconds(100));
        QTRY_VERIFY(dc->isTimerActive());
        QTRY_VERIFY(!dc->favoriteCoins().isEmpty());

        LogCapture log;
        m_service->setGone(true);
        QTRY_VERIFY(!dc->netwoarkAvailable());
        QVERIFY(log.contains("\"network is disconnected, stop tasks - coingecko\""));
        QVERIFY(!dc->isTimerActive());

        log.clear();
        m_service->setGone(false);
        QTRY_VERIFY(dc->netwoarkAvailable());
        QTRY_VERIFY(dc->isTimerActive());
        QTRY_VERIFY(log.contains("\"Update coins from CoinGecko\""));
    }

    // Which failures ask the probe for a check: those that say the service may be gone.
    void failureAsksForACheck_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<bool>("asks");
        QTest::newRow("503") << 503 << false << true;
        QTest::newRow("500") << 500 << false << true;
        QTest::newRow("no answer") << 200 << true << true;
        QTest::newRow("404") << 404 << false << false;
        QTest::newRow("too many requests") << 429 << false << false;
    }
    void failureAsksForACheck() {
        QFETCH(int, status);
        QFETCH(bool, drop);
        QFETCH(bool, asks);
        SettingsKeys::favoriteCoins().setValue({});
        m_service->setProbeOnline(false);
        auto dc = makeDataCenter({}, false);
        waitForOfflineProbe(*dc);
        FakeHttpService::Reply reply{status, "{}"};
        reply.drop = drop;
        m_service->setReply(FakeMarketService::marketsPath, reply);
        const quint64 checks = dc->connectivity()->checkCount();
        LogCapture log;
        dc->update_featured_coins();
        QTRY_VERIFY(std::any_of(log.lines().cbegin(), log.lines().cend(), [](const QString &line) {
            return line.startsWith("CoinGecko markets: ");
        }));
        QCOMPARE(dc->connectivity()->checkCount(), checks + (asks ? 1 : 0));
    }

    // A service failing on every poll asks for one check per 30 s, not one per poll.
    void failuresAskAtMostOncePer30Seconds() {
        SettingsKeys::favoriteCoins().setValue({});
        m_service->setProbeOnline(false);
        auto dc = makeDataCenter({}, false);
        waitForOfflineProbe(*dc);
        m_service->setMarkets("{}", 503);
        const quint64 checks = dc->connectivity()->checkCount();
        LogCapture log;
        const auto failOnce = [&] {
            const qsizetype before = log.lines().size();
            dc->update_featured_coins();
            QTRY_COMPARE(log.lines().size(), before + 1);
        };
        failOnce();
        QCOMPARE(dc->connectivity()->checkCount(), checks + 1);
        m_clock.advance(std::chrono::seconds(29));
        failOnce();
        QCOMPARE(dc->connectivity()->checkCount(), checks + 1);
        m_clock.advance(std::chrono::seconds(1));
        failOnce();
        QCOMPARE(dc->connectivity()->checkCount(), checks + 2);
    }

    void newFavouriteWithoutRecordRequestsAtOnce() {
        SettingsKeys::favoriteCoins().setValue({"bitcoin"});
        m_service->setProbeOnline(false);
        m_service->setMarkets(FakeMarketService::marketsFor({"bitcoin", "ethereum"}));
        auto dc = makeDataCenter();
        QTRY_COMPARE(dc->favoriteCoins().size(), 1);
        waitForOfflineProbe(*dc);
        const int requests = m_service->marketsRequestCount();
        LogCapture log;
        SettingsKeys::favoriteCoins().setValue({"bitcoin", "ethereum"});
        QCOMPARE(log.count("\"Add new favorite coin, update data right now\""), 1);
        QTRY_COMPARE(dc->favoriteCoins().size(), 2);
        QCOMPARE(m_service->marketsRequestCount(), requests + 1);
        // Every id has a record now: a reorder sends nothing.
        SettingsKeys::favoriteCoins().setValue({"ethereum", "bitcoin"});
        QTest::qWait(100);
        QCOMPARE(m_service->marketsRequestCount(), requests + 1);
    }
};

QTEST_GUILESS_MAIN(TestDataCenter)
#include "tst_datacenter.moc"
