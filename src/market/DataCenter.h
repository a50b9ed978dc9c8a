#pragma once

#include "market/Coin.h"
#include "market/CoinDetail.h"
#include "market/CoinSearchModel.h"
#include "market/ExchangeRateModel.h"
#include "market/SearchWrapper.h"
#include "platform/Cancellable.h"
#include "platform/Clock.h"
#include "platform/FuzzyMatcher.h"
#include "platform/HttpClient.h"
#include "platform/Published.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <limits>
#include <optional>

class ConnectivityMonitor;
class Debouncer;
class DispatchTimer;
class QNetworkAccessManager;

using CoinMap = QMap<QString, CoinPtr>;

// The single observable store and service front of the market side: the favourite coins' market
// records, the pinned coins, the network flag, search and coin-detail state. It probes the
// market-data service and polls the favourites' markets on a timer.
class DataCenter final : public QObject {
    Q_OBJECT

public:
    // What the data center reaches outside itself; tests give loopback services and fakes.
    struct Services {
        QNetworkAccessManager *network = nullptr;
        QUrl marketDataUrl;
        std::function<void()> touchLiveFeed;        // makes sure the live feed exists
        std::function<void()> fetchFallbackTickers; // refreshes the fallback prices
        std::function<void(RatesCompletion)> fetchRates;
        // Times the wait after the service answers too-many-requests and the pause between the
        // checks that failures ask for; the system clock when none.
        const Clock *clock = nullptr;
        // Reads the service's HTTP dates; the current UTC time when none.
        std::function<QDateTime()> wallClock;
        // How long the search waits for the typing to pause.
        std::chrono::milliseconds searchDelay{1000};
        // Off: nothing polls on a timer; markets come only when asked for (tests that count
        // redraws drive every request).
        bool pollOnTimer = true;
    };

    explicit DataCenter(Services services, QObject *parent = nullptr);
    ~DataCenter() override;

    // Made on first use by the maker the program installs.
    static DataCenter *shared();
    // How the catalogue search matches: location 0, distance 100, threshold 0.03, patterns up to
    // 32 characters, case-insensitive.
    static FuzzyMatcher::Options searchMatcherOptions();

    // (Re)starts the polling timer.
    void setTimer();
    // The longest interval the polling timer holds (its interval is an int of milliseconds).
    static constexpr std::chrono::seconds longestPollingInterval{std::numeric_limits<int>::max() /
                                                                 1000};
    // The interval of the polling timer; zero before the first start.
    std::chrono::milliseconds pollingInterval() const;
    // Requests market data for all favourite ids and applies the answer.
    void update_featured_coins();

    // Read and watched by everyone, written only by the data center's own operations.
    Published<QList<CoinPtr>, DataCenter> favoriteCoins;
    Published<CoinMap, DataCenter> statusbar_coins;
    Published<bool, DataCenter> netwoarkAvailable;
    Published<std::optional<CoinDetail>, DataCenter> coin_detail;
    Published<QList<CoinSearchModelPtr>, DataCenter> searching_coins;
    Published<QList<SearchWrapper>, DataCenter> searchResultsWrapper;
    // Written through setSearchText(), which also starts the search.
    Published<QString, DataCenter> search_text;

    // The fuzzy matcher of the catalogue search.
    const FuzzyMatcher searchMatcher;
    // A failing service asks the connectivity monitor for a check at most this often.
    static constexpr std::chrono::seconds serviceCheckInterval{30};
    // How long after the catalogue is loaded its parse's freed memory is given back.
    static constexpr std::chrono::milliseconds memoryReleaseDelay{2000};

    // The user's edits of the favourites and pins. The last favourite cannot be removed, and no
    // removal leaves the status bar without a pinned coin while a favourite remains.
    void addFavorite(const CoinSearchModel &coin);
    void removeFavorite(const CoinPtr &coin);
    void moveToTop(const CoinPtr &coin);
    void toggleStatusBar(const CoinPtr &coin);
    // The favourites list's drag: the records at the offsets go just before the one at toOffset,
    // in the list and in the stored ids alike.
    void moveFavorites(const QList<int> &fromOffsets, int toOffset);

    // Stores the search text and searches the catalogue once the typing pauses; while the
    // catalogue is missing it requests the catalogue instead.
    void setSearchText(const QString &text);
    // Searches the catalogue for the search text and publishes the results.
    void performSearch();

    // Requests the detail of the coin with this id; the detail is cleared first.
    void showDetail(const std::optional<QString> &id);
    // Requests the detail of the coin last asked for.
    void fetchCoinDetail();
    // What each opening of the popup refreshes: the favourites' markets, and the catalogue, the
    // exchange list and the rates while they are missing.
    void refreshOnOpening();

    // The catalogue, exchange-list and rate requests that fill the process-wide lists.
    void fetchExchanges();
    void fetchSearchList();
    void onExchangeRateResponse(const std::optional<QString> &error,
                                const std::optional<ExchangeRateModel> &model);
    // Fetches the rates through the rate client, answering onExchangeRateResponse.
    void fetchExchangeRate();

    HttpClient *httpClient() const { return m_http; }
    ConnectivityMonitor *connectivity() const { return m_connectivity; }
    bool isTimerActive() const;

Q_SIGNALS:
    // Before every change of a published property, synchronously inside the assignment, before
    // the subscribers are called and before the new value is stored: a slot that reads the
    // property here still sees the old value. Views watch it through a RefreshCoalescer.
    void objectWillChange();

private:
    void networkConnected();
    void networkDisconnected();
    void favoriteIdsChanged(const QStringList &ids);
    void onTimerTick();
    void onFavoritesResponse(const HttpResponse &response, quint64 request);
    void onCoinDetailResponse(const HttpResponse &response, quint64 request);
    // A GET to the market-data service; a failure that says the service is gone asks the
    // connectivity monitor for a check.
    void getMarketData(const QUrl &url, const QueryParameters &parameters,
                       HttpClient::Completion completion);
    void checkServiceAfter(const HttpResponse &failure);
    void onSearchListResponse(const HttpResponse &response);
    void onExchangesResponse(const HttpResponse &response);
    // Folds the catalogue's search texts when coinList() is not the catalogue last indexed.
    void indexCatalogue();

    std::optional<QString> coin_detail_id;
    Services m_services;
    HttpClient *m_http = nullptr;
    ConnectivityMonitor *m_connectivity = nullptr;
    DispatchTimer *m_priceUpdateTimer = nullptr;
    Debouncer *m_debouncer = nullptr;
    const Clock *m_clock;
    // Requests are numbered as they go out; an answer applies unless one to a later request
    // already has.
    quint64 m_coinDetailRequest = 0;
    quint64 m_appliedCoinDetailRequest = 0;
    quint64 m_marketsRequest = 0;
    quint64 m_appliedMarketsRequest = 0;
    std::optional<Clock::TimePoint> m_lastCheckRequest;
    Cancellable m_favoriteCoinsUpdate;
    Cancellable m_frequencyCancellable;
    QList<CoinSearchModelPtr> m_indexedCatalogue;
    FuzzyMatcher::Index m_catalogueIndex;
};
