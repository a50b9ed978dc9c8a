#include "market/DataCenter.h"

#include "feeds/Binance.h"
#include "feeds/CoinbaseHttp.h"
#include "market/MarketLists.h"
#include "platform/ConnectivityMonitor.h"
#include "platform/DispatchTimer.h"
#include "platform/Log.h"
#include "platform/NetworkAccess.h"
#include "platform/ServiceEndpoints.h"
#include "settings/SettingsKeys.h"

#include <QStringDecoder>

#include <algorithm>

namespace {

const QString probeText = QStringLiteral(R"({"gecko_says":"(V3) To the Moon!"})");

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
    , m_services(std::move(services))
    , m_http(new HttpClient(m_services.network, this)) {
    m_connectivity = new ConnectivityMonitor(
        m_services.network,
        ServiceEndpoints::join(m_services.marketDataUrl, QStringLiteral("/api/v3/ping")), probeText,
        this);
    m_connectivity->setConnectedHandler([this] { networkConnected(); });
    m_connectivity->setDisconnectedHandler([this] { networkDisconnected(); });
    m_connectivity->startNotifier();

    m_favoriteCoinsUpdate = SettingsKeys::favoriteCoins().subscribe(
        [this](const QStringList &ids) { favoriteIdsChanged(ids); }, true);
}

DataCenter::~DataCenter() = default;

DataCenter *DataCenter::shared() {
    static DataCenter *instance = new DataCenter(defaultServices());
    return instance;
}

DataCenter::Services DataCenter::defaultServices() {
    Services services;
    services.network = NetworkAccess::shared();
    services.marketDataUrl = ServiceEndpoints::coinGecko();
    services.touchLiveFeed = [] { Binance::shared(); };
    services.fetchFallbackTickers = [] { CoinbaseHttp::shared()->fetch(); };
    services.fetchRates = [](ExchangeRate::Completion completion) {
        ExchangeRate::fetch(std::move(completion));
    };
    return services;
}

bool DataCenter::isTimerActive() const {
    return m_priceUpdateTimer && m_priceUpdateTimer->isActive();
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
    if (m_priceUpdateTimer)
        m_priceUpdateTimer->cancel();
    const qint64 seconds = SettingsKeys::updateFrequency().value();
    Log::debug(QStringLiteral("set datacenter timer: %1").arg(seconds));
    delete m_priceUpdateTimer;
    m_priceUpdateTimer = new DispatchTimer([this] { onTimerTick(); }, this);
    // A stored interval below one second would poll without pause.
    m_priceUpdateTimer->schedule(std::chrono::seconds(std::max<qint64>(seconds, 1)));
}

void DataCenter::onTimerTick() {
    if (!netwoarkAvailable())
        return;
    if (m_services.fetchFallbackTickers)
        m_services.fetchFallbackTickers();
    update_featured_coins();
}

void DataCenter::update_featured_coins() {
    const QString ids = SettingsKeys::favoriteCoins().value().join(QLatin1Char(','));
    m_http->get(
        ServiceEndpoints::join(m_services.marketDataUrl, QStringLiteral("/api/v3/coins/markets")),
        {{QStringLiteral("vs_currency"), QStringLiteral("usd")},
         {QStringLiteral("ids"), ids},
         {QStringLiteral("per_page"), 100},
         {QStringLiteral("sparkline"), QStringLiteral("true")}},
        [this](const HttpResponse &response) { onFavoritesResponse(response); });
}

void DataCenter::onFavoritesResponse(const HttpResponse &response) {
    if (!response.ok()) {
        Log::plain(response.error);
        return;
    }
    netwoarkAvailable.set(true);

    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(*response.body);
    if (decoder.hasError()) {
        Log::plain(QStringLiteral("Markets response is not UTF-8 text"));
        return;
    }
    const QStringList favorites = SettingsKeys::favoriteCoins().value();
    const std::optional<QList<CoinPtr>> coins = Coin::listFromJson(text.toUtf8());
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
                   QStringLiteral("Optional(%1)").arg(*error));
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

void DataCenter::fetchExchanges() {
    // Filled in with the exchange records.
}

void DataCenter::fetchSearchList() {
    // Filled in with the catalogue records.
}
