#include "market/DataCenter.h"

#include "market/ListMove.h"
#include "market/MarketLists.h"
#include "platform/ConnectivityMonitor.h"
#include "platform/Debouncer.h"
#include "platform/DispatchTimer.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/ServiceEndpoints.h"
#include "platform/SharedInstance.h"
#include "platform/Utf8.h"
#include "settings/SettingsKeys.h"

#include <QTimer>

#include <algorithm>

namespace {

const QString probeText = QStringLiteral(R"({"gecko_says":"(V3) To the Moon!"})");

// Every change of the search text comes along one path, the setter: one debounce key.
const QString searchDebounceKey = QStringLiteral("DataCenter.search_text");

} // namespace

DataCenter::DataCenter(Services services, QObject *parent)
    : QObject(parent)
    , favoriteCoins({}, [this] { Q_EMIT objectWillChange(); })
    , statusbar_coins({}, [this] { Q_EMIT objectWillChange(); })
    , netwoarkAvailable(true, [this] { Q_EMIT objectWillChange(); })
    , coin_detail(std::nullopt, [this] { Q_EMIT objectWillChange(); })
    , searching_coins({}, [this] { Q_EMIT objectWillChange(); })
    , searchResultsWrapper({}, [this] { Q_EMIT objectWillChange(); })
    , search_text(QString(), [this] { Q_EMIT objectWillChange(); })
    , searchMatcher(searchMatcherOptions())
    , m_services(std::move(services))
    , m_http(new HttpClient(m_services.network, this))
    , m_debouncer(new Debouncer(this))
    , m_clock(m_services.clock ? m_services.clock : Clock::system()) {
    // The keyless service throttles an address that asks too often; every request to it waits.
    m_http->setTooManyRequestsBackoff(m_services.clock, m_services.wallClock);
    m_connectivity = new ConnectivityMonitor(
        m_services.network,
        ServiceEndpoints::join(m_services.marketDataUrl, QStringLiteral("/api/v3/ping")), probeText,
        this);
    m_connectivity->setConnectedHandler([this] { networkConnected(); });
    m_connectivity->setDisconnectedHandler([this] { networkDisconnected(); });
    // While the service is gone it is probed at the same pace throughout, so the prices come
    // back within that pace of its return, however long it was away.
    m_connectivity->setRetryIntervals(serviceCheckInterval, serviceCheckInterval);
    m_connectivity->startNotifier();

    m_favoriteCoinsUpdate = SettingsKeys::favoriteCoins().subscribe(
        [this](const QStringList &ids) { favoriteIdsChanged(ids); }, true);
}

DataCenter::~DataCenter() = default;

FuzzyMatcher::Options DataCenter::searchMatcherOptions() {
    FuzzyMatcher::Options options;
    options.location = 0;
    options.distance = 100;
    options.threshold = 0.03;
    options.maxPatternLength = 32;
    options.caseSensitive = false;
    return options;
}

DataCenter *DataCenter::shared() {
    return SharedInstance<DataCenter>::get();
}

bool DataCenter::isTimerActive() const {
    return m_priceUpdateTimer && m_priceUpdateTimer->isActive();
}

std::chrono::milliseconds DataCenter::pollingInterval() const {
    return m_priceUpdateTimer ? m_priceUpdateTimer->interval() : std::chrono::milliseconds(0);
}

void DataCenter::favoriteIdsChanged(const QStringList &ids) {
    for (const QString &id : ids) {
        const bool known = std::any_of(favoriteCoins().cbegin(), favoriteCoins().cend(),
                                       [&](const CoinPtr &coin) { return coin->id == id; });
        if (!known) {
            Log::debug(QStringLiteral("Add new favorite coin, update data right now"));
            update_featured_coins();
            return;
        }
    }
}

void DataCenter::networkConnected() {
    Log::debug(QStringLiteral("network is connected - coingecko"));
    netwoarkAvailable.set(true);
    if (m_services.touchLiveFeed)
        m_services.touchLiveFeed();
    if (exchanges().isEmpty())
        fetchExchanges();
    if (!exchangeRate())
        fetchExchangeRate();
    setTimer();
    m_frequencyCancellable =
        SettingsKeys::updateFrequency().subscribe([this](qint64) { setTimer(); }, true);
    if (coinList().isEmpty())
        fetchSearchList();
}

void DataCenter::networkDisconnected() {
    Log::debug(QStringLiteral("network is disconnected, stop tasks - coingecko"));
    netwoarkAvailable.set(false);
    if (m_priceUpdateTimer)
        m_priceUpdateTimer->cancel();
}

void DataCenter::setTimer() {
    const qint64 seconds = SettingsKeys::updateFrequency().value();
    Log::debug(QStringLiteral("set datacenter timer: %1").arg(seconds));
    if (!m_services.pollOnTimer)
        return;
    if (!m_priceUpdateTimer)
        m_priceUpdateTimer = new DispatchTimer([this] { onTimerTick(); }, this);
    // Scheduling again replaces the running schedule; the first tick comes at once. A stored
    // interval below one second would poll without pause; one beyond what the timer holds (about
    // 24 days) takes the longest it can hold.
    m_priceUpdateTimer->schedule(
        std::chrono::seconds(std::clamp<qint64>(seconds, 1, longestPollingInterval.count())));
}

void DataCenter::onTimerTick() {
    if (!netwoarkAvailable())
        return;
    if (m_services.fetchFallbackTickers)
        m_services.fetchFallbackTickers();
    update_featured_coins();
}

void DataCenter::getMarketData(const QUrl &url, const QueryParameters &parameters,
                               HttpClient::Completion completion) {
    m_http->get(url, parameters,
                [this, completion = std::move(completion)](const HttpResponse &response) {
                    if (!response.ok())
                        checkServiceAfter(response);
                    completion(response);
                });
}

void DataCenter::checkServiceAfter(const HttpResponse &failure) {
    // Only a service that gave no answer or a server error may be gone; the probe then tells,
    // and its disconnected path shows it. A service failing on every poll asks seldom.
    if (!failure.unreachable && failure.status < 500)
        return;
    const Clock::TimePoint now = m_clock->now();
    if (m_lastCheckRequest && now - *m_lastCheckRequest < serviceCheckInterval)
        return;
    // emplace, not assignment: GCC 12 optimising warns of a dangling pointer on the latter.
    m_lastCheckRequest.emplace(now);
    m_connectivity->checkConnectivity();
}

void DataCenter::update_featured_coins() {
    const QString ids = SettingsKeys::favoriteCoins().value().join(QLatin1Char(','));
    getMarketData(
        ServiceEndpoints::join(m_services.marketDataUrl, QStringLiteral("/api/v3/coins/markets")),
        {{QStringLiteral("vs_currency"), QStringLiteral("usd")},
         {QStringLiteral("ids"), ids},
         {QStringLiteral("per_page"), 100},
         {QStringLiteral("sparkline"), QStringLiteral("true")}},
        [this, request = ++m_marketsRequest](const HttpResponse &response) {
            onFavoritesResponse(response, request);
        });
}

void DataCenter::onFavoritesResponse(const HttpResponse &response, quint64 request) {
    if (!response.ok()) {
        Log::plain(QStringLiteral("CoinGecko markets: ") + Log::excerpt(response.error));
        return;
    }
    // An answer older than the one applied last would drop what the newer one brought (a coin
    // added meanwhile). One overtaken only by requests still under way applies: answers slower
    // than the polling interval are overtaken every time.
    if (request <= m_appliedMarketsRequest)
        return;
    netwoarkAvailable.set(true);

    if (!Utf8::isValid(*response.body)) {
        Log::plain(QStringLiteral("Markets response is not UTF-8 text"));
        return;
    }
    const QStringList favorites = SettingsKeys::favoriteCoins().value();
    const std::optional<QList<CoinPtr>> coins = Coin::listFromJson(*response.body);
    if (!coins)
        return;

    QList<std::pair<qsizetype, CoinPtr>> ranked;
    for (const CoinPtr &coin : *coins) {
        if (!coin->id)
            continue;
        const qsizetype position = favorites.indexOf(*coin->id);
        if (position >= 0)
            ranked.append({position, coin});
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<CoinPtr> ordered;
    ordered.reserve(ranked.size());
    for (const auto &entry : ranked)
        ordered.append(entry.second);
    m_appliedMarketsRequest = request;
    favoriteCoins.set(ordered);

    for (const CoinPtr &coin : favoriteCoins()) {
        const QStringList pinned = SettingsKeys::statusbarIds().value();
        for (const QString &id : pinned) {
            if (coin->id == id)
                statusbar_coins.modify([&](CoinMap &map) { map.insert(id, coin); });
        }
    }
    Log::debug(QStringLiteral("Update coins from CoinGecko"));
}

void DataCenter::onExchangeRateResponse(const std::optional<QString> &error,
                                        const std::optional<ExchangeRateModel> &model) {
    if (error) {
        Log::debug(QStringLiteral("Exchange Rate get error") +
                   QStringLiteral("Optional(%1)").arg(Log::excerpt(*error)));
        return;
    }
    exchangeRate() = model;
}

void DataCenter::fetchExchangeRate() {
    if (!m_services.fetchRates)
        return;
    m_services.fetchRates(
        [this](const std::optional<QString> &error, const std::optional<ExchangeRateModel> &model) {
            onExchangeRateResponse(error, model);
        });
}

void DataCenter::addFavorite(const CoinSearchModel &coin) {
    const std::optional<QString> id = coin.id();
    if (!id)
        return;
    QStringList favorites = SettingsKeys::favoriteCoins().value();
    if (favorites.contains(*id))
        return;
    favorites.append(*id);
    // The favourites-key handler sees an id without a record and requests the markets.
    SettingsKeys::favoriteCoins().setValue(favorites);
}

void DataCenter::removeFavorite(const CoinPtr &coin) {
    if (!coin || !coin->id)
        return;
    const QString id = *coin->id;
    std::optional<QString> pinned;
    const QList<CoinPtr> snapshot = favoriteCoins();
    for (const CoinPtr &record : snapshot) {
        if (record->id == id) {
            if (favoriteCoins().size() == 1) {
                Log::debug(QStringLiteral("Error: can not remove the only one"));
                return;
            }
            // By the record, not by its position in the snapshot: with two records of one id
            // the positions shift after the first removal.
            favoriteCoins.modify([&](QList<CoinPtr> &list) { list.removeOne(record); });
            statusbar_coins.modify([&](CoinMap &map) { map.remove(id); });
        }
        if (statusbar_coins().isEmpty() && !favoriteCoins().isEmpty()) {
            const CoinPtr first = favoriteCoins().first();
            if (first->id) {
                statusbar_coins.modify([&](CoinMap &map) { map.insert(*first->id, first); });
                pinned = *first->id;
            }
        }
    }

    QStringList favorites = SettingsKeys::favoriteCoins().value();
    favorites.removeAll(id);
    SettingsKeys::favoriteCoins().setValue(favorites);

    QStringList pins = SettingsKeys::statusbarIds().value();
    pins.removeAll(id);
    if (pinned)
        pins.append(*pinned);
    SettingsKeys::statusbarIds().setValue(pins);
}

void DataCenter::moveToTop(const CoinPtr &coin) {
    if (!coin || !coin->id)
        return;
    const QString id = *coin->id;
    QStringList favorites = SettingsKeys::favoriteCoins().value();
    if (!favorites.contains(id))
        return;
    favorites.removeAll(id);
    favorites.prepend(id);
    SettingsKeys::favoriteCoins().setValue(favorites);

    const QList<CoinPtr> &records = favoriteCoins();
    const auto it = std::find_if(records.cbegin(), records.cend(),
                                 [&](const CoinPtr &record) { return record->id == id; });
    // An id without a record (its market data has not come yet) moves in the list only.
    if (it != records.cend()) {
        const qsizetype position = it - records.cbegin();
        favoriteCoins.modify([&](QList<CoinPtr> &list) { list.move(position, 0); });
    }
    Log::plain(Log::excerpt(Log::quotedList(favorites)));
}

void DataCenter::toggleStatusBar(const CoinPtr &coin) {
    if (!coin || !coin->id)
        return;
    const QString id = *coin->id;
    QStringList pins = SettingsKeys::statusbarIds().value();
    if (statusbar_coins().contains(id)) {
        statusbar_coins.modify([&](CoinMap &map) { map.remove(id); });
        pins.removeAll(id);
    } else {
        statusbar_coins.modify([&](CoinMap &map) { map.insert(id, coin); });
        pins.append(id);
    }
    SettingsKeys::statusbarIds().setValue(pins);
}

void DataCenter::moveFavorites(const QList<int> &fromOffsets, int toOffset) {
    const QStringList ids = SettingsKeys::favoriteCoins().value();
    const QList<CoinPtr> coins = favoriteCoins();
    const QList<CoinPtr> movedCoins = ListMove::moved(coins, fromOffsets, toOffset);
    favoriteCoins.set(movedCoins);

    QStringList movedIds;
    if (ids.size() == coins.size()) {
        movedIds = ListMove::moved(ids, fromOffsets, toOffset);
    } else {
        // The list and the stored ids disagree: the ids follow the coins' new order, and ids
        // without a coin keep going after them, so that no favourite is lost.
        for (const CoinPtr &coin : movedCoins) {
            if (coin && coin->id && ids.contains(*coin->id) && !movedIds.contains(*coin->id))
                movedIds.append(*coin->id);
        }
        for (const QString &id : ids) {
            if (!movedIds.contains(id))
                movedIds.append(id);
        }
    }
    SettingsKeys::favoriteCoins().setValue(movedIds);
    Log::plain(Log::excerpt(Log::quotedList(movedIds)));
}

void DataCenter::setSearchText(const QString &text) {
    search_text.set(text);
    if (coinList().isEmpty()) {
        fetchSearchList();
        return;
    }
    m_debouncer->debounce(searchDebounceKey, m_services.searchDelay, [this] { performSearch(); });
}

void DataCenter::indexCatalogue() {
    // Holding the indexed list shares its data with coinList(): any later change of the catalogue
    // detaches it, and the next search sees the index is stale.
    if (m_indexedCatalogue.constData() == coinList().constData() &&
        m_indexedCatalogue.size() == coinList().size())
        return;
    m_indexedCatalogue = coinList();
    m_catalogueIndex = CoinSearchModel::searchIndex(searchMatcher, m_indexedCatalogue);
}

void DataCenter::performSearch() {
    indexCatalogue();
    const QList<CoinSearchModelPtr> catalogue = m_indexedCatalogue;
    const QList<FuzzyResult> results = searchMatcher.search(search_text(), m_catalogueIndex);
    QList<CoinSearchModelPtr> found;
    found.reserve(results.size());
    for (const FuzzyResult &result : results)
        found.append(catalogue.at(result.index));
    searching_coins.set(found);

    // Cleared, then the whole list once: publishing it row by row copied the list on every row,
    // and no one sees the lists in between (views redraw once per turn).
    searchResultsWrapper.set({});
    QList<SearchWrapper> rows;
    rows.reserve(found.size());
    for (const CoinSearchModelPtr &entry : found)
        rows.append(SearchWrapper{entry, entry ? entry->id().value_or(QString()) : QString()});
    searchResultsWrapper.set(std::move(rows));
}

void DataCenter::showDetail(const std::optional<QString> &id) {
    coin_detail_id = id;
    fetchCoinDetail();
}

void DataCenter::refreshOnOpening() {
    update_featured_coins();
    if (coinList().isEmpty())
        fetchSearchList();
    if (exchanges().isEmpty())
        fetchExchanges();
    if (!exchangeRate())
        fetchExchangeRate();
}

void DataCenter::fetchCoinDetail() {
    Log::debug(QStringLiteral("fetching"));
    coin_detail.set(std::nullopt);
    const quint64 request = ++m_coinDetailRequest;
    // The id goes out as one path segment, whatever characters it holds.
    const QString id = coin_detail_id.value_or(QString());
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..")) {
        Log::plain(QStringLiteral("No coin to fetch the detail of"));
        return;
    }
    QUrl url = ServiceEndpoints::join(m_services.marketDataUrl, QStringLiteral("/api/v3/coins/"));
    url.setPath(url.path(QUrl::FullyEncoded) + QString::fromLatin1(QUrl::toPercentEncoding(id)),
                QUrl::StrictMode);
    getMarketData(url,
                  {{QStringLiteral("tickers"), true},
                   {QStringLiteral("market_data"), true},
                   {QStringLiteral("community_data"), true},
                   {QStringLiteral("sparkline"), true}},
                  [this, request, id](const HttpResponse &response) {
                      // Only the coin wanted now may fill the detail, and an older answer never
                      // replaces a newer one.
                      if (coin_detail_id == id && request > m_appliedCoinDetailRequest)
                          onCoinDetailResponse(response, request);
                  });
}

void DataCenter::onCoinDetailResponse(const HttpResponse &response, quint64 request) {
    if (!response.ok()) {
        Log::plain(QStringLiteral("CoinGecko coin detail: ") + Log::excerpt(response.error));
        return;
    }
    std::optional<CoinDetail> detail = CoinDetail::fromAnswer(*response.body);
    if (!detail) {
        Log::plain(QStringLiteral("Coin detail answer is not a coin record"));
        return;
    }
    m_appliedCoinDetailRequest = request;
    coin_detail.set(std::move(detail));
}

void DataCenter::fetchExchanges() {
    getMarketData(
        ServiceEndpoints::join(m_services.marketDataUrl, QStringLiteral("/api/v3/exchanges")),
        {{QStringLiteral("per_page"), 250}, {QStringLiteral("page"), 1}},
        [this](const HttpResponse &response) { onExchangesResponse(response); });
}

void DataCenter::onExchangesResponse(const HttpResponse &response) {
    if (!response.ok()) {
        Log::plain(QStringLiteral("CoinGecko exchanges: ") + Log::excerpt(response.error));
        return;
    }
    std::optional<QList<Exchange>> list = Utf8::isValid(*response.body)
                                              ? Exchange::listFromJson(*response.body)
                                              : std::optional<QList<Exchange>>();
    if (!list) {
        Log::plain(QStringLiteral("Exchange list answer is not a list of exchanges"));
        return;
    }
    exchanges() = std::move(*list);
    Log::debug(QStringLiteral("top250 exchanges get"));
}

void DataCenter::fetchSearchList() {
    QUrl url = ServiceEndpoints::join(m_services.marketDataUrl, QStringLiteral("/api/v3/search"));
    url.setQuery(QStringLiteral("locale=en"));
    getMarketData(url, {},
                  [this](const HttpResponse &response) { onSearchListResponse(response); });
}

void DataCenter::onSearchListResponse(const HttpResponse &response) {
    const auto failed = [](const QString &error) {
        Log::debug(QStringLiteral("Fetch Search Got Error!!!"));
        Log::plain(Log::excerpt(error));
    };
    if (!response.ok()) {
        failed(QStringLiteral("CoinGecko search list: ") + response.error);
        return;
    }
    std::optional<QList<CoinSearchModelPtr>> catalogue =
        CoinSearchModel::catalogueFromAnswer(*response.body);
    if (!catalogue) {
        failed(QStringLiteral("Search list answer has no list of coins"));
        return;
    }
    coinList() = std::move(*catalogue);
    indexCatalogue();
    Log::debug(QStringLiteral("Fetch Search List Finished"));
    // The parse's transient memory goes back to the system once this answer and the network
    // reply that carried it are gone (the reply is deleted later, its buffers on another thread).
    QTimer::singleShot(memoryReleaseDelay, this, [] { Memory::releaseFreeMemory(); });
}
