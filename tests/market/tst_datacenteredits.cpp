/*
 * Tests a DataCenter running on a fake HTTP market service. The tests cover edits to the
 * favourites and status-bar pins, catalogue search, and fetches of the search list, the exchanges
 * and coin details. Before each test, init() resets the stored settings, empties the catalogue and
 * exchange lists, keeps the connectivity probe offline and makes the search and exchanges
 * endpoints answer 404. A start helper then builds a fresh data center and waits for its probe to
 * report disconnected. Each test drives public DataCenter methods and checks what is published,
 * stored in settings, logged and sent to the fake service; cleanup() destroys the data center
 * after each test.
 */
#include "FakeHttpService.h"
#include "LogCapture.h"
#include "RecordIds.h"
#include "TestEnvironment.h"
#include "market/DataCenter.h"
#include "market/MarketLists.h"
#include "platform/ConnectivityMonitor.h"
#include "platform/Log.h"
#include "settings/SettingsKeys.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

// Endpoints for the catalogue and the exchange list. init() makes both answer 404, so a test that
// wants data from them must set a reply first.
const QString searchPath = QStringLiteral("/api/v3/search");
const QString exchangesPath = QStringLiteral("/api/v3/exchanges");

// Builds a search-list reply body with one object per entry, taking id, symbol and name from the
// entry's first three strings, so each entry needs at least three. The objects go under "coins"
// beside an empty "exchanges" array. For example, {{"bitcoin","btc","Bitcoin"}} yields one coin
// object with id "bitcoin", symbol "btc" and name "Bitcoin".
QByteArray catalogue(const QList<QStringList> &entries) {
    QJsonArray coins;
    for (const QStringList &e : entries)
        coins.append(QJsonObject{{"id", e.at(0)}, {"symbol", e.at(1)}, {"name", e.at(2)}});
    return QJsonDocument(QJsonObject{{"coins", coins}, {"exchanges", QJsonArray()}}).toJson();
}

// Makes a catalogue entry as the shared pointer that coinList() holds, setting only id, symbol and
// name and leaving the other fields at their defaults.
CoinSearchModelPtr catalogueEntry(const QString &id, const QString &symbol, const QString &name) {
    CoinSearchModel::Fields fields;
    fields.id = id;
    fields.symbol = symbol;
    fields.name = name;
    return std::make_shared<CoinSearchModel>(fields);
}

// Returns the first published favourite record with the given id, or null when there is none. The
// pointer comes straight from favoriteCoins(), so removeFavorite, moveToTop and toggleStatusBar
// act on the very record the data center publishes.
CoinPtr record(DataCenter &center, const QString &id) {
    for (const CoinPtr &c : center.favoriteCoins())
        if (c->id == id)
            return c;
    return nullptr;
}

} // namespace

// A QtTest fixture. Private slots run as tests, init() and cleanup() run around each one, and each
// slot ending in _data supplies rows to the test slot of the same name.
class TestDataCenterEdits : public QObject {
    Q_OBJECT

private:
    // Started once in initTestCase and shared by every test. init() resets its replies and its
    // recorded requests, so counts start from zero in each test.
    FakeMarketService m_service;
    // Network manager handed to the data center's services. One detail test also watches its
    // finished signal to learn when a delayed reply has arrived.
    QNetworkAccessManager m_network;
    // Replaced on each start() call and destroyed in cleanup(), so no data center outlives its
    // test.
    std::unique_ptr<DataCenter> m_center;

    // A data center on the fake service, once its probe has answered. The probe stays offline,
    // so nothing polls and only the edits and explicit calls send requests.
    DataCenter &start() {
        // Assigning a new DataCenter destroys any earlier one held here. The spy is attached right
        // after construction, so the probe's disconnected answer cannot be missed.
        m_center = std::make_unique<DataCenter>(m_service.dataCenterServices(&m_network));
        QSignalSpy probed(m_center->connectivity(), &ConnectivityMonitor::disconnected);
        // QTRY_COMPARE returns from the enclosing function when it fails, which a function
        // returning a reference cannot do. Wrapping it in a void lambda keeps it usable here.
        [&] { QTRY_COMPARE(probed.size(), 1); }();
        return *m_center;
    }

    // A data center without favourites: it sends nothing of its own.
    DataCenter &startQuiet() {
        // With no stored favourites, start() has no ids to request markets for, so only the test's
        // explicit calls reach the service.
        SettingsKeys::favoriteCoins().setValue({});
        return start();
    }

    // Another coin's detail on show, so that a request can be seen to clear it.
    void holdDetail(DataCenter &center) {
        // Serves a minimal detail for "held" and waits until it is shown. A later empty detail
        // then proves that a call cleared it, rather than that nothing was ever set.
        m_service.setReply(QStringLiteral("/api/v3/coins/held"), 200, "{\"id\":\"held\"}");
        center.showDetail(QStringLiteral("held"));
        QTRY_VERIFY(center.coin_detail());
    }

    // Starts the data center and waits for the favourites' records.
    DataCenter &startWithRecords(const QStringList &favorites, const QStringList &pinned) {
        // Stores the favourites and pins, and makes the markets endpoint return one record per
        // favourite, all before the data center reads them at startup.
        SettingsKeys::favoriteCoins().setValue(favorites);
        SettingsKeys::statusbarIds().setValue(pinned);
        m_service.setMarkets(FakeMarketService::marketsFor(favorites));
        DataCenter &center = start();
        // Waits until the published records match the stored ids in the same order. The lambda is
        // needed for the same reason as in start().
        [&] { QTRY_COMPARE(idsOf(center.favoriteCoins()), favorites); }();
        return center;
    }

private Q_SLOTS:
    // Runs once, before any test. Settings are isolated from the real store, and the fake service
    // must start listening, or every request would fail.
    void initTestCase() {
        TestEnvironment::isolateSettings();
        QVERIFY(m_service.start());
    }

    void init() {
        // Runs before each test. It clears the settings and the lists behind coinList() and
        // exchanges(), which outlive any one data center. It also empties the markets reply, makes
        // the search and exchanges endpoints answer 404, and drops the recorded requests.
        TestEnvironment::resetStandardStore();
        coinList().clear();
        exchanges().clear();
        m_service.setProbeOnline(false);
        m_service.setMarkets("[]");
        m_service.setReply(searchPath, 404, {});
        m_service.setReply(exchangesPath, 404, {});
        m_service.clearRequests();
    }

    // Destroying the data center here stops its timers and requests before the next test's init()
    // resets the service.
    void cleanup() { m_center.reset(); }

    // Adding an id that is already a favourite must leave the stored ids unchanged, log nothing
    // and send no markets request. A genuine add afterwards proves that the count is being
    // watched.
    void addingAnExistingFavoriteSendsNothing() {
        DataCenter &center = startWithRecords({"bitcoin", "ethereum"}, {"bitcoin"});
        // Baseline count of markets requests, including the startup fetch made by
        // startWithRecords.
        const int before = m_service.marketsRequestCount();
        LogCapture log;
        center.addFavorite(*catalogueEntry("ethereum", "eth", "Ethereum"));
        QCOMPARE(SettingsKeys::favoriteCoins().value(), (QStringList{"bitcoin", "ethereum"}));
        QVERIFY(log.lines().isEmpty());

        // A new favourite after it: its request is the only one that comes.
        m_service.setMarkets(FakeMarketService::marketsFor({"bitcoin", "ethereum", "solana"}));
        center.addFavorite(*catalogueEntry("solana", "sol", "Solana"));
        QTRY_COMPARE(idsOf(center.favoriteCoins()), (QStringList{"bitcoin", "ethereum", "solana"}));
        // Exactly one more markets request than the baseline: the duplicate add contributed none.
        QCOMPARE(m_service.marketsRequestCount(), before + 1);
    }

    // A new favourite is appended to the stored ids, logged once and fetched with one markets
    // request naming all three ids. In the query, %2C is the URL-encoded comma between ids.
    void addingANewFavoriteSendsOneMarketsRequest() {
        DataCenter &center = startWithRecords({"bitcoin", "ethereum"}, {"bitcoin"});
        // Drops the startup requests, so the single markets request counted below is the one
        // caused by the add.
        m_service.clearRequests();
        LogCapture log;
        // The reply lists solana first, yet the published order expected below is bitcoin,
        // ethereum, solana. The records are therefore expected to follow the stored ids, not the
        // order of the reply.
        m_service.setMarkets(FakeMarketService::marketsFor({"solana", "bitcoin", "ethereum"}));
        center.addFavorite(*catalogueEntry("solana", "sol", "Solana"));
        QCOMPARE(SettingsKeys::favoriteCoins().value(),
                 (QStringList{"bitcoin", "ethereum", "solana"}));
        QCOMPARE(log.count("\"Add new favorite coin, update data right now\""), 1);
        QTRY_COMPARE(idsOf(center.favoriteCoins()), (QStringList{"bitcoin", "ethereum", "solana"}));
        const auto requests = m_service.requests(FakeMarketService::marketsPath);
        QCOMPARE(requests.size(), 1);
        QVERIFY(requests.first().rawQuery.contains("ids=bitcoin%2Cethereum%2Csolana"));
    }

    // Removing the only favourite is refused. The test expects exactly one error line, no change
    // notification, and records, pins and both stored lists all unchanged.
    void theLastFavoriteCannotBeRemoved() {
        DataCenter &center = startWithRecords({"bitcoin"}, {"bitcoin"});
        // A count of zero shows that the refusal happens before any change is announced.
        QSignalSpy changes(&center, &DataCenter::objectWillChange);
        LogCapture log;
        center.removeFavorite(record(center, "bitcoin"));
        QCOMPARE(log.lines(), QStringList{"\"Error: can not remove the only one\""});
        QCOMPARE(changes.size(), 0);
        QCOMPARE(idsOf(center.favoriteCoins()), QStringList{"bitcoin"});
        QCOMPARE(center.statusbar_coins().keys(), QStringList{"bitcoin"});
        QCOMPARE(SettingsKeys::favoriteCoins().value(), QStringList{"bitcoin"});
        QCOMPARE(SettingsKeys::statusbarIds().value(), QStringList{"bitcoin"});
    }

    // Removing the only pinned coin pins the first remaining favourite, using the same record
    // object as the favourites list, and stores that pin.
    void removingTheOnlyPinnedCoinPinsTheFirstRemaining() {
        DataCenter &center = startWithRecords({"bitcoin", "ethereum", "solana"}, {"ethereum"});
        QCOMPARE(center.statusbar_coins().keys(), QStringList{"ethereum"});
        center.removeFavorite(record(center, "ethereum"));
        QCOMPARE(idsOf(center.favoriteCoins()), (QStringList{"bitcoin", "solana"}));
        QCOMPARE(center.statusbar_coins().keys(), QStringList{"bitcoin"});
        QCOMPARE(center.statusbar_coins().value("bitcoin"), record(center, "bitcoin"));
        QCOMPARE(SettingsKeys::favoriteCoins().value(), (QStringList{"bitcoin", "solana"}));
        QCOMPARE(SettingsKeys::statusbarIds().value(), QStringList{"bitcoin"});

        // A new data center (a restart) pins it again from the store.
        m_center.reset();
        // The markets reply now holds only the two remaining ids, matching the favourites the
        // restarted center will read and request.
        m_service.setMarkets(FakeMarketService::marketsFor({"bitcoin", "solana"}));
        DataCenter &restarted = start();
        // The restarted center has no state from the destroyed one, so this pin can only come from
        // the stored status-bar ids.
        QTRY_COMPARE(restarted.statusbar_coins().keys(), QStringList{"bitcoin"});
    }

    // With nothing pinned, the first favourite is pinned at the first record walked, before the
    // removed one is reached, and the pin is stored like one made by hand.
    void removalWithNothingPinnedPinsTheFirstAtOnce() {
        // "tether" is stored as a pin but is not a favourite, so it has no record and the pin map
        // starts empty.
        DataCenter &center = startWithRecords({"bitcoin", "ethereum", "solana"}, {"tether"});
        QVERIFY(center.statusbar_coins().isEmpty());
        QStringList events;
        // Both subscriptions append to one list, which records the order of publications across
        // the two properties. The clear below drops the values delivered on subscribing.
        Cancellable pins = center.statusbar_coins.subscribe(
            [&](const CoinMap &map) { events << QStringLiteral("pins ") + map.keys().join(','); });
        Cancellable favorites = center.favoriteCoins.subscribe([&](const QList<CoinPtr> &list) {
            events << QStringLiteral("favorites ") + idsOf(list).join(',');
        });
        events.clear();
        center.removeFavorite(record(center, "solana"));
        // The publications run: pins first gain bitcoin, then the favourites lose solana, then the
        // pins publish again, still holding bitcoin.
        QCOMPARE(events,
                 (QStringList{"pins bitcoin", "favorites bitcoin,ethereum", "pins bitcoin"}));
        QCOMPARE(center.statusbar_coins().value("bitcoin"), record(center, "bitcoin"));
        // The unmatched "tether" stays in storage ahead of "bitcoin", so the new pin is appended
        // to the stored ids rather than rewritten from the map.
        QCOMPARE(SettingsKeys::statusbarIds().value(), (QStringList{"tether", "bitcoin"}));
        QCOMPARE(SettingsKeys::favoriteCoins().value(), (QStringList{"bitcoin", "ethereum"}));
    }

    // Removing a favourite that is not pinned leaves the map and the stored pins alone; only the
    // removed id leaves the stored favourites.
    void removingAnUnpinnedFavoriteLeavesThePins() {
        DataCenter &center = startWithRecords({"bitcoin", "ethereum", "solana"}, {"solana"});
        center.removeFavorite(record(center, "ethereum"));
        QCOMPARE(center.statusbar_coins().keys(), QStringList{"solana"});
        QCOMPARE(SettingsKeys::statusbarIds().value(), QStringList{"solana"});
        QCOMPARE(SettingsKeys::favoriteCoins().value(), (QStringList{"bitcoin", "solana"}));
    }

    // The markets reply holds bitcoin twice, giving four records for three stored ids. Removing
    // one bitcoin record must remove both records with that id.
    void removingWithTwoRecordsOfOneIdRemovesBoth() {
        SettingsKeys::favoriteCoins().setValue({"bitcoin", "ethereum", "solana"});
        SettingsKeys::statusbarIds().setValue({"solana"});
        m_service.setMarkets(
            FakeMarketService::marketsFor({"bitcoin", "ethereum", "bitcoin", "solana"}));
        DataCenter &center = start();
        // Waits on the size, not on the ids, because the ids list bitcoin twice.
        QTRY_COMPARE(center.favoriteCoins().size(), 4);
        center.removeFavorite(record(center, "bitcoin"));
        QCOMPARE(idsOf(center.favoriteCoins()), (QStringList{"ethereum", "solana"}));
        QCOMPARE(SettingsKeys::favoriteCoins().value(), (QStringList{"ethereum", "solana"}));
    }

    // The stored pins are overwritten after startup, but the map still holds only bitcoin. The
    // change in storage is therefore not reflected in the map, which leaves an id stored without
    // an entry.
    void pinningAStoredIdWithoutEntryStoresItTwice() {
        DataCenter &center = startWithRecords({"bitcoin", "ethereum"}, {"bitcoin"});
        SettingsKeys::statusbarIds().setValue({"bitcoin", "ethereum"});
        QCOMPARE(center.statusbar_coins().keys(), QStringList{"bitcoin"});

        const CoinPtr ethereum = record(center, "ethereum");
        // Pinning ethereum adds it to the map and appends its id again, so the stored list then
        // holds ethereum twice.
        center.toggleStatusBar(ethereum);
        QCOMPARE(center.statusbar_coins().value("ethereum"), ethereum);
        QCOMPARE(SettingsKeys::statusbarIds().value(),
                 (QStringList{"bitcoin", "ethereum", "ethereum"}));

        // Unpinning removes ethereum from the map and removes every stored occurrence of it, both
        // copies included.
        center.toggleStatusBar(ethereum);
        QVERIFY(!center.statusbar_coins().contains("ethereum"));
        QCOMPARE(SettingsKeys::statusbarIds().value(), QStringList{"bitcoin"});
    }

    // moveToTop puts the record first in both the stored and the published lists and logs the
    // order as a quoted list. Repeating it on the record already on top still logs, and neither
    // call sends a markets request.
    void moveToTopRewritesTheListAndLogsIt() {
        DataCenter &center = startWithRecords({"bitcoin", "ethereum", "solana"}, {"bitcoin"});
        // Clearing here lets the final count of zero cover both moves.
        m_service.clearRequests();
        LogCapture log;
        center.moveToTop(record(center, "solana"));
        QCOMPARE(SettingsKeys::favoriteCoins().value(),
                 (QStringList{"solana", "bitcoin", "ethereum"}));
        QCOMPARE(idsOf(center.favoriteCoins()), (QStringList{"solana", "bitcoin", "ethereum"}));
        QCOMPARE(log.lines(), QStringList{"[\"solana\", \"bitcoin\", \"ethereum\"]"});

        log.clear();
        center.moveToTop(record(center, "solana"));
        QCOMPARE(log.lines(), QStringList{"[\"solana\", \"bitcoin\", \"ethereum\"]"});
        QCOMPARE(m_service.marketsRequestCount(), 0);
    }

    // The favourites list's drag: the records at the offsets go, in their former order, just
    // before the one that stood at the destination; the stored ids alike, stored and logged even
    // when the order is the same, in one publication and without a markets request. Catches an
    // off-by-one in where the moved records land, a move of the wrong records, and ids that do
    // not follow the records.
    void moveFavorites_data() {
        QTest::addColumn<QList<int>>("offsets");
        QTest::addColumn<int>("destination");
        QTest::addColumn<QStringList>("order");
        // The record at 0 is taken out and placed before the end: a,b,c,d becomes b,c,d,a.
        QTest::newRow("first below the last")
            << QList<int>{0} << 4 << QStringList{"b", "c", "d", "a"};
        QTest::newRow("first below the second")
            << QList<int>{0} << 2 << QStringList{"b", "a", "c", "d"};
        QTest::newRow("second below the third")
            << QList<int>{1} << 3 << QStringList{"a", "c", "b", "d"};
        QTest::newRow("onto itself") << QList<int>{1} << 1 << QStringList{"a", "b", "c", "d"};
        // b is placed before c, where it already stands, so the order stays as it was.
        QTest::newRow("onto the next") << QList<int>{1} << 2 << QStringList{"a", "b", "c", "d"};
        QTest::newRow("third to the top") << QList<int>{2} << 0 << QStringList{"c", "a", "b", "d"};
        QTest::newRow("last above the one before")
            << QList<int>{3} << 2 << QStringList{"a", "b", "d", "c"};
        QTest::newRow("two to the top, in their order")
            << QList<int>{3, 1} << 0 << QStringList{"b", "d", "a", "c"};
        QTest::newRow("two to the end, in their order")
            << QList<int>{2, 0} << 4 << QStringList{"b", "d", "a", "c"};
        // a and d are placed, in their order, before c, which stood at 2: the rest are b,c, so the
        // result is b,a,d,c.
        QTest::newRow("two around the destination")
            << QList<int>{0, 3} << 2 << QStringList{"b", "a", "d", "c"};
    }
    void moveFavorites() {
        QFETCH(QList<int>, offsets);
        QFETCH(int, destination);
        QFETCH(QStringList, order);
        const QStringList expected = lettered(order);
        DataCenter &center = startWithRecords(lettered({"a", "b", "c", "d"}), {"aaa"});
        // Snapshot of the record pointers, used to check that the move reorders these same
        // objects.
        const QList<CoinPtr> before = center.favoriteCoins();
        QList<QStringList> published;
        Cancellable token = center.favoriteCoins.subscribe(
            [&](const QList<CoinPtr> &list) { published.append(idsOf(list)); });
        published.clear(); // the subscription's first value
        m_service.clearRequests();
        LogCapture log;
        center.moveFavorites(offsets, destination);
        // Exactly one publication, holding the new order: there are no intermediate states.
        QCOMPARE(published, QList<QStringList>{expected});
        QCOMPARE(idsOf(center.favoriteCoins()), expected);
        // The same records, moved, not new ones.
        for (const CoinPtr &coin : center.favoriteCoins())
            QVERIFY(before.contains(coin));
        // Compares against the value TestEnvironment reports as stored in the file, so the new
        // order must have been written out, not only held in memory.
        QCOMPARE(TestEnvironment::storedInFile(SettingsKeys::favoriteCoins()).toStringList(),
                 expected);
        QCOMPARE(log.lines(), QStringList{Log::quotedList(expected)});
        // Lets any queued work run, so a markets request triggered by the move would be counted
        // before the zero is checked.
        QCoreApplication::processEvents();
        QCOMPARE(m_service.marketsRequestCount(), 0);
    }

    // A stored id without a record (its market data has not come): the ids follow the records'
    // new order and the one without a record goes after them. Moving the ids by the list's
    // offsets would move the wrong ids wherever that id stands before a moved one.
    void moveFavoritesKeepsIdsWithoutRecords_data() {
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("record-less id first") << QStringList{"gone", "aaa", "bbb", "ccc"};
        QTest::newRow("record-less id between") << QStringList{"aaa", "gone", "bbb", "ccc"};
        QTest::newRow("record-less id last") << QStringList{"aaa", "bbb", "ccc", "gone"};
    }
    // Stored ids include "gone", which has no record. The move must reorder the records' ids and
    // keep "gone" after them, wherever it stood before.
    void moveFavoritesKeepsIdsWithoutRecords() {
        QFETCH(QStringList, stored);
        SettingsKeys::favoriteCoins().setValue(stored);
        m_service.setMarkets(FakeMarketService::marketsFor(lettered({"a", "b", "c"})));
        DataCenter &center = start();
        QTRY_COMPARE(idsOf(center.favoriteCoins()), lettered({"a", "b", "c"}));
        // Moves the first record to just before the one at 2, so a,b,c becomes b,a,c.
        center.moveFavorites({0}, 2);
        QCOMPARE(idsOf(center.favoriteCoins()), lettered({"b", "a", "c"}));
        QCOMPARE(TestEnvironment::storedInFile(SettingsKeys::favoriteCoins()).toStringList(),
                 lettered({"b", "a", "c"}) + QStringList{"gone"});
    }

    // What the catalogue search finds with the matcher as the data center sets it: an exact
    // match up to 3 characters from the start of the symbol or name (threshold 0.03 over a
    // distance of 100), no error even in a pattern of 32 characters (1/32 is over 0.03), a
    // longer pattern matched on its first 32 characters, any case; best first, and one result
    // row per entry with its id. Catches a wrong threshold, distance, expected location, pattern
    // length or case rule, and result rows that do not follow the entries found.
    void searchFindsWithinTheThreshold_data() {
        const QString long32 = QStringLiteral("abcdefghijklmnopqrstuvwxyzabcdef");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QStringList>>("catalogue");
        QTest::addColumn<QStringList>("found");
        // The match starts 0 to 4 characters in. Starts up to 3 are found and ranked by how far in
        // they start, with "two" before "named", and the matches at 4 in symbol or name are left
        // out.
        QTest::newRow("up to 3 characters from the start")
            << "btc" << QList<QStringList>{{"far", "xxxxbtc", "Far"},    {"edge", "xxxbtc", "Edge"},
                                           {"near", "xbtc", "Near"},     {"exact", "btc", "Exact"},
                                           {"two", "xxbtc", "Two"},      {"named", "n", "xxbtc"},
                                           {"named-far", "m", "xxxxbtc"}}
            << QStringList{"exact", "near", "two", "named", "edge"};
        // The other text differs from the pattern only at its 17th character, and only "same" is
        // expected.
        QTest::newRow("no error in 32 characters")
            << long32
            << QList<QStringList>{{"one-error", "x",
                                   QStringLiteral("abcdefghijklmnopXrstuvwxyzabcdef")},
                                  {"same", "y", long32}}
            << QStringList{"same"};
        // The pattern has 36 characters. Only its first 32 are matched, so its tail "ghij" need
        // not agree with the text's tail "zzzz".
        QTest::newRow("first 32 characters of a longer text")
            << long32 + QStringLiteral("ghij")
            << QList<QStringList>{{"prefix", "x", long32 + QStringLiteral("zzzz")}}
            << QStringList{"prefix"};
        // The mixed-case pattern finds both the lower-case and the upper-case symbol, listed in
        // catalogue order.
        QTest::newRow("any case") << "BtC"
                                  << QList<QStringList>{{"bitcoin", "btc", "Bitcoin"},
                                                        {"b", "BTC", "B"}}
                                  << QStringList{"bitcoin", "b"};
    }
    void searchFindsWithinTheThreshold() {
        QFETCH(QString, text);
        QFETCH(QList<QStringList>, catalogue);
        QFETCH(QStringList, found);
        // The catalogue is filled before the data center starts, so no search-list fetch is
        // needed.
        for (const QStringList &e : catalogue)
            coinList().append(catalogueEntry(e.at(0), e.at(1), e.at(2)));
        DataCenter &center = start();
        center.setSearchText(text);
        // performSearch is called directly, and the results are checked at once, without waiting
        // for the typing pause.
        center.performSearch();
        QCOMPARE(idsOf(center.searching_coins()), found);
        const QList<SearchWrapper> rows = center.searchResultsWrapper();
        QCOMPARE(rows.size(), found.size());
        // Row i must carry the id of found[i] and the same entry pointer that searching_coins
        // holds at i.
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows.at(i).id, found.at(i));
            QCOMPARE(rows.at(i).coin, center.searching_coins().at(i));
        }
    }

    // Three quick text changes publish nothing at once. After the pause, exactly one search runs,
    // for the last text. No search-list request is sent, because the catalogue is already filled.
    void typingBeforeThePauseRunsOneSearchForTheLastText() {
        coinList() = {catalogueEntry("bitcoin", "btc", "Bitcoin"),
                      catalogueEntry("ethereum", "eth", "Ethereum")};
        DataCenter &center = start();
        QList<QStringList> searches;
        Cancellable token = center.searching_coins.subscribe(
            [&](const QList<CoinSearchModelPtr> &found) { searches.append(idsOf(found)); });
        searches.clear(); // the subscription's first value

        center.setSearchText(QStringLiteral("b"));
        center.setSearchText(QStringLiteral("bt"));
        center.setSearchText(QStringLiteral("btc"));
        QVERIFY(searches.isEmpty());
        // The delayed search may take a while, so up to 10 seconds are allowed.
        QTRY_COMPARE_WITH_TIMEOUT(searches.size(), 1, 10000);
        QCOMPARE(searches.first(), QStringList{"bitcoin"});
        // Runs any pending events, so a second, late search would show up in the count.
        QCoreApplication::processEvents();
        QCOMPARE(searches.size(), 1);
        QCOMPARE(center.search_text(), QStringLiteral("btc"));
        QCOMPARE(m_service.requestCount(searchPath), 0);
    }

    // With an empty catalogue, each of the three text changes requests the search list with
    // locale=en, and no search is published while the catalogue is missing.
    void typingWhileTheCatalogueIsMissingRequestsIt() {
        DataCenter &center = start();
        int searches = 0;
        Cancellable token = center.searching_coins.subscribe(
            [&](const QList<CoinSearchModelPtr> &) { ++searches; });
        searches = 0;
        m_service.setReply(
            searchPath, 200,
            catalogue({{"bitcoin", "btc", "Bitcoin"}, {"tether", "usdt", "Tether"}}));
        center.setSearchText(QStringLiteral("b"));
        center.setSearchText(QStringLiteral("bt"));
        center.setSearchText(QStringLiteral("btc"));
        QTRY_COMPARE(m_service.requestCount(searchPath), 3);
        for (const auto &request : m_service.requests(searchPath))
            QCOMPARE(request.rawQuery, QStringLiteral("locale=en"));
        QTRY_COMPARE(coinList().size(), 2);
        // The changes made before the catalogue arrived produce no search, even once it is in
        // place.
        QCOMPARE(searches, 0);

        // The next change after the catalogue came searches it.
        center.setSearchText(QStringLiteral("usdt"));
        QTRY_COMPARE_WITH_TIMEOUT(searches, 1, 10000);
        QCOMPARE(idsOf(center.searching_coins()), QStringList{"tether"});
        // Still three requests: once the catalogue is held, typing does not fetch it again.
        QCOMPARE(m_service.requestCount(searchPath), 3);
    }

    // For "btc", the two entries whose symbol is btc in any case rank first. wbtc and hbtc follow,
    // with btc one character in, and bch and eth are not found.
    void btcRanksTheEntriesWhoseSymbolIsBtcFirst() {
        coinList() = {catalogueEntry("wrapped-bitcoin", "wbtc", "Wrapped Bitcoin"),
                      catalogueEntry("bitcoin-cash", "bch", "Bitcoin Cash"),
                      catalogueEntry("huobi-btc", "hbtc", "Huobi BTC"),
                      catalogueEntry("bitcoin", "btc", "Bitcoin"),
                      catalogueEntry("batcoin", "BTC", "Batcoin"),
                      catalogueEntry("ethereum", "eth", "Ethereum")};
        DataCenter &center = start();
        // Records the row count of each publication of the result rows, to see how many times one
        // search publishes them.
        QList<qsizetype> wrapperPublications;
        Cancellable token = center.searchResultsWrapper.subscribe(
            [&](const QList<SearchWrapper> &rows) { wrapperPublications.append(rows.size()); });
        wrapperPublications.clear();

        center.setSearchText(QStringLiteral("btc"));
        center.performSearch();
        QCOMPARE(idsOf(center.searching_coins()),
                 (QStringList{"bitcoin", "batcoin", "wrapped-bitcoin", "huobi-btc"}));
        // Cleared, then all rows at once: a publication per row copied the list each time.
        QCOMPARE(wrapperPublications, (QList<qsizetype>{0, 4}));
        const QList<SearchWrapper> rows = center.searchResultsWrapper();
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.first().id, QStringLiteral("bitcoin"));
        QCOMPARE(rows.first().coin, center.searching_coins().first());
    }

    // Clearing the text still triggers one more search after the pause, which publishes empty
    // results and empty rows.
    void clearingTheTextRunsOneMoreSearchWithoutResults() {
        coinList() = {catalogueEntry("bitcoin", "btc", "Bitcoin")};
        DataCenter &center = start();
        center.setSearchText(QStringLiteral("btc"));
        center.performSearch();
        // One row before clearing, so the empty results afterwards are a real change.
        QCOMPARE(center.searchResultsWrapper().size(), 1);

        int searches = 0;
        Cancellable token = center.searching_coins.subscribe(
            [&](const QList<CoinSearchModelPtr> &) { ++searches; });
        searches = 0;
        center.setSearchText(QString());
        QTRY_COMPARE_WITH_TIMEOUT(searches, 1, 10000);
        QVERIFY(center.searching_coins().isEmpty());
        QVERIFY(center.searchResultsWrapper().isEmpty());
    }

    // On a good reply, fetchSearchList replaces the catalogue with the reply's coins in their
    // order and logs one completion line.
    void searchListFetchReplacesTheCatalogue() {
        DataCenter &center = startQuiet();
        m_service.setReply(
            searchPath, 200,
            catalogue({{"bitcoin", "btc", "Bitcoin"}, {"ethereum", "eth", "Ethereum"}}));
        LogCapture log;
        center.fetchSearchList();
        QTRY_COMPARE(idsOf(coinList()), (QStringList{"bitcoin", "ethereum"}));
        QCOMPARE(log.lines(), QStringList{"\"Fetch Search List Finished\""});
    }

    void unusableSearchListKeepsTheCatalogue_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("server error") << 500 << QByteArray("{\"coins\":[]}");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>");
        QTest::newRow("not UTF-8") << 200 << QByteArray("{\"coins\":[{\"id\":\"\xff\"}]}");
        QTest::newRow("no coins member") << 200 << QByteArray("{\"exchanges\":[]}");
        QTest::newRow("coins not a list") << 200 << QByteArray("{\"coins\":{\"id\":\"x\"}}");
        QTest::newRow("a bare list") << 200 << QByteArray("[{\"id\":\"x\"}]");
    }
    // For each unusable reply, the earlier catalogue entry stays and the first of the two log
    // lines is the error line.
    void unusableSearchListKeepsTheCatalogue() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        coinList() = {catalogueEntry("bitcoin", "btc", "Bitcoin")};
        DataCenter &center = startQuiet();
        m_service.setReply(searchPath, status, body);
        LogCapture log;
        center.fetchSearchList();
        // Two lines mean the fetch has finished, so the catalogue is checked only after the reply
        // has been handled.
        QTRY_COMPARE(log.lines().size(), 2);
        QCOMPARE(log.lines().first(), QStringLiteral("\"Fetch Search Got Error!!!\""));
        QCOMPARE(idsOf(coinList()), QStringList{"bitcoin"});
    }

    // Two exchanges replace the list. The second's url is expected to be a value different from
    // the one in the reply, and the request asks for page 1 with 250 per page.
    void exchangesFetchReplacesTheList() {
        DataCenter &center = startQuiet();
        m_service.setReply(exchangesPath, 200,
                           "[{\"id\":\"binance\",\"name\":\"Binance\",\"url\":\"https://b\"},"
                           "{\"id\":\"kraken\",\"name\":\"Kraken\",\"url\":\"https://listed\"}]");
        LogCapture log;
        center.fetchExchanges();
        QTRY_COMPARE(exchanges().size(), 2);
        QCOMPARE(exchanges().at(1).url, std::optional<QString>("https://www.kraken.com"));
        QCOMPARE(log.lines(), QStringList{"\"top250 exchanges get\""});
        QCOMPARE(m_service.requests(exchangesPath).first().rawQuery,
                 QStringLiteral("page=1&per_page=250"));
    }

    void unusableExchangeListKeepsTheList_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("server error") << 503 << QByteArray("[]");
        QTest::newRow("not JSON") << 200 << QByteArray("nope");
        QTest::newRow("not a list") << 200 << QByteArray("42");
        QTest::newRow("not UTF-8") << 200 << QByteArray("[{\"id\":\"\xc3\"}]");
    }
    // For each unusable reply, the preset "kept" exchange remains and the single log line is not
    // the success line.
    void unusableExchangeListKeepsTheList() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        Exchange kept;
        kept.id = QStringLiteral("kept");
        exchanges() = {kept};
        DataCenter &center = startQuiet();
        m_service.setReply(exchangesPath, status, body);
        LogCapture log;
        center.fetchExchanges();
        // One log line marks the end of the fetch before the list is checked.
        QTRY_COMPARE(log.lines().size(), 1);
        QVERIFY(!log.lines().first().contains("top250"));
        QCOMPARE(exchanges().size(), 1);
        QCOMPARE(exchanges().first().id, std::optional<QString>("kept"));
    }

    // showDetail first publishes an empty detail and logs "fetching", then publishes the filled
    // detail. The description has its tags stripped, so "<b>B</b>" becomes "B".
    void coinDetailIsClearedThenFilled() {
        DataCenter &center = startQuiet();
        m_service.setReply(
            QStringLiteral("/api/v3/coins/bitcoin"), 200,
            "{\"id\":\"bitcoin\",\"name\":\"Bitcoin\",\"description\":{\"en\":\"<b>B</b>\"}}");
        QList<bool> published;
        Cancellable token = center.coin_detail.subscribe(
            [&](const std::optional<CoinDetail> &d) { published.append(d.has_value()); });
        // Drops the value delivered on subscribing.
        published.clear();
        LogCapture log;
        center.showDetail(QStringLiteral("bitcoin"));
        QCOMPARE(published, QList<bool>{false});
        QCOMPARE(log.lines(), QStringList{"\"fetching\""});
        QTRY_VERIFY(center.coin_detail());
        QCOMPARE(center.coin_detail()->description_without_htmltags, std::optional<QString>("B"));
        QCOMPARE(published, (QList<bool>{false, true}));
        // The detail request asks for community, market, sparkline and ticker data.
        QCOMPARE(m_service.requests(QStringLiteral("/api/v3/coins/bitcoin")).first().rawQuery,
                 QStringLiteral("community_data=1&market_data=1&sparkline=1&tickers=1"));
    }

    // A 500 reply leaves the detail empty. The second log line names the service and carries the
    // status code.
    void failedCoinDetailStaysEmpty() {
        DataCenter &center = startQuiet();
        m_service.setReply(QStringLiteral("/api/v3/coins/bitcoin"), 500, "{}");
        // With another coin already shown, the empty detail right after showDetail proves that the
        // call cleared it.
        holdDetail(center);
        LogCapture log;
        center.showDetail(QStringLiteral("bitcoin"));
        QVERIFY(!center.coin_detail());
        QTRY_COMPARE(log.lines().size(), 2);
        QVERIFY(log.lines().at(1).contains("500"));
        QVERIFY(log.lines().at(1).startsWith("CoinGecko coin detail: "));
        QVERIFY(!center.coin_detail());
    }

    // The bitcoin reply is delayed 300 ms and the ethereum reply is immediate. The later request's
    // answer fills the detail, and the slow answer that arrives afterwards must not replace it.
    void onlyTheLatestDetailRequestFillsTheDetail() {
        DataCenter &center = startQuiet();
        FakeHttpService::Reply slow{200, "{\"id\":\"bitcoin\"}"};
        slow.delay = 300ms;
        m_service.setReply(QStringLiteral("/api/v3/coins/bitcoin"), slow);
        m_service.setReply(QStringLiteral("/api/v3/coins/ethereum"), 200, "{\"id\":\"ethereum\"}");
        center.showDetail(QStringLiteral("bitcoin"));
        center.showDetail(QStringLiteral("ethereum"));
        QTRY_VERIFY(center.coin_detail());
        QCOMPARE(center.coin_detail()->id, std::optional<QString>("ethereum"));
        // Wait for the slow answer to have come, and check it changed nothing.
        QSignalSpy answered(&m_network, &QNetworkAccessManager::finished);
        QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, 5000);
        QCOMPARE(center.coin_detail()->id, std::optional<QString>("ethereum"));
    }

    // The detail asked for again while its answer is slow: the older answer used to be dropped
    // although it is the coin wanted and nothing newer has come.
    void overtakenDetailOfTheSameCoinApplies() {
        DataCenter &center = startQuiet();
        const QString path = QStringLiteral("/api/v3/coins/bitcoin");
        FakeHttpService::Reply slow{200, "{\"id\":\"bitcoin\"}"};
        slow.delay = 1s;
        m_service.setReply(path, slow);
        center.showDetail(QStringLiteral("bitcoin"));
        // Waits until the first request has reached the service before swapping in the stuck
        // reply, so the first request keeps its 1 s delay.
        QTRY_COMPARE(m_service.requestCount(path), 1);
        // The second answer does not come while the test runs.
        FakeHttpService::Reply stuck{200, "{\"id\":\"bitcoin\"}"};
        stuck.delay = 5min;
        m_service.setReply(path, stuck);
        // Still unanswered when overtaken, or the test shows nothing.
        QVERIFY(!center.coin_detail());
        // fetchCoinDetail requests the current coin again. Since the second answer never comes,
        // the detail can only be filled by the first answer, after about 1 s.
        center.fetchCoinDetail();
        QTRY_COMPARE(m_service.requestCount(path), 2);
        QTRY_VERIFY(center.coin_detail());
        QCOMPARE(center.coin_detail()->id, std::optional<QString>("bitcoin"));
    }

    // An id that would not name one coin (none, or a dot segment that the address would fold
    // into the list of coins) is refused without a request.
    void detailIdThatNamesNoCoinIsRefused_data() {
        QTest::addColumn<std::optional<QString>>("id");
        QTest::newRow("unset") << std::optional<QString>();
        QTest::newRow("empty") << std::optional<QString>(QString());
        QTest::newRow("dot") << std::optional<QString>(".");
        QTest::newRow("two dots") << std::optional<QString>("..");
    }
    // Each refused id logs "fetching" and then the refusal, and clears the held detail. The
    // bitcoin request that follows is the only one sent.
    void detailIdThatNamesNoCoinIsRefused() {
        QFETCH(std::optional<QString>, id);
        DataCenter &center = startQuiet();
        m_service.setReply(QStringLiteral("/api/v3/coins/bitcoin"), 200, "{\"id\":\"bitcoin\"}");
        holdDetail(center);
        LogCapture log;
        center.showDetail(id);
        QCOMPARE(log.lines(), (QStringList{"\"fetching\"", "No coin to fetch the detail of"}));
        QVERIFY(!center.coin_detail());

        // A request sent after the refusal is the first to arrive.
        const qsizetype before = m_service.requests().size();
        center.showDetail(QStringLiteral("bitcoin"));
        QTRY_VERIFY(center.coin_detail());
        const QList<FakeHttpService::Request> sent = m_service.requests().mid(before);
        // Exactly one request after the refusal, and it is for bitcoin, so the refused id sent
        // nothing.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().path, QStringLiteral("/api/v3/coins/bitcoin"));
    }

    // An id containing "/" and "?" must reach the service as one path segment under /api/v3/coins,
    // with only the detail parameters in the query.
    void coinIdGoesOutAsOnePathSegment() {
        DataCenter &center = startQuiet();
        center.showDetail(QStringLiteral("a/b?c=d"));
        // Leaves out markets and probe requests, and waits until exactly one other request, the
        // detail request, has arrived.
        QTRY_COMPARE(m_service.requests().size() - m_service.marketsRequestCount() -
                         m_service.requestCount(FakeMarketService::probePath),
                     1);
        const FakeHttpService::Request request = m_service.requests().last();
        QVERIFY2(request.path.startsWith("/api/v3/coins/a"), qPrintable(request.path));
        QVERIFY2(request.path != "/api/v3/coins/a/b", qPrintable(request.path));
        QCOMPARE(request.rawQuery,
                 QStringLiteral("community_data=1&market_data=1&sparkline=1&tickers=1"));
    }
};

// Creates a QCoreApplication main that runs the fixture's test slots. The moc include supplies the
// meta-object code for the Q_OBJECT class declared in this .cpp.
QTEST_GUILESS_MAIN(TestDataCenterEdits)
#include "tst_datacenteredits.moc"
