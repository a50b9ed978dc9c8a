#pragma once

#include "feeds/BinanceMiniTicker.h"
#include "feeds/LiveFeed.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>

// The exchange's websocket stream: one stream per coin, named in the address or subscribed with
// a request; every 30 seconds the subscription list is asked for, and its answer replaces what
// counts as subscribed.
class Binance final : public LiveFeed {
public:
    // Appended to a lower-case coin symbol, it names the coin's mini-ticker stream against USDT.
    static inline const QString suffix = QStringLiteral("usdt@miniTicker");
    static constexpr int LIST_SUBSCRIPTIONS_ID = 999;
    static constexpr std::chrono::seconds connectTimeout{5};

    explicit Binance(Services services);
    ~Binance() override;

    // Made on first use by the maker the program installs.
    static Binance *shared();

    void sendListSubscriptions();
    void subscribe(const QStringList &symbols) override;

    const MiniTickerBasket &tickerBasket() const { return m_tickerBasket; }

private:
    QUrl streamAddress() const override;
    void beforeCheck() override { sendListSubscriptions(); }
    void handleText(const QString &text, Clock::TimePoint now) override;
    void logEvent(const WebSocketEvent &event) const override;
    void clearBasket() override { m_tickerBasket.clear(); }

    MiniTickerBasket m_tickerBasket;
};
