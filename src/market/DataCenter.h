#pragma once

#include "feeds/ExchangeRate.h"
#include "market/Coin.h"
#include "market/CoinDetail.h"
#include "market/CoinSearchModel.h"
#include "platform/Cancellable.h"
#include "platform/HttpClient.h"
#include "platform/Published.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class ConnectivityMonitor;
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
        std::function<void(ExchangeRate::Completion)> fetchRates;
    };

    explicit DataCenter(Services services, QObject *parent = nullptr);
    ~DataCenter() override;

    static DataCenter *shared();
    static Services defaultServices();

    // (Re)starts the polling timer.
    void setTimer();
    // Requests market data for all favourite ids and applies the answer.
    void update_featured_coins();

    Published<QList<CoinPtr>> favoriteCoins;
    Published<CoinMap> statusbar_coins;
    Published<bool> netwoarkAvailable;
    Published<std::optional<CoinDetail>> coin_detail;
    std::optional<QString> coin_detail_id;
    Published<QList<CoinSearchModel>> searching_coins;
    Published<QList<SearchWrapper>> searchResultsWrapper;
    Published<QString> search_text;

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
    // Before every change of a published property.
    void objectWillChange();

private:
    void networkConnected();
    void networkDisconnected();
    void favoriteIdsChanged(const QStringList &ids);
    void onTimerTick();
    void onFavoritesResponse(const HttpResponse &response);

    Services m_services;
    HttpClient *m_http = nullptr;
    ConnectivityMonitor *m_connectivity = nullptr;
    DispatchTimer *m_priceUpdateTimer = nullptr;
    Cancellable m_favoriteCoinsUpdate;
    Cancellable m_frequencyCancellable;
};
