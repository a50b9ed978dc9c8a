#pragma once

#include "feeds/CoinbaseTicker.h"
#include "feeds/LiveFeed.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>

// A second live feed, from the exchange's public websocket feed: the latest ticker message of
// every favourite coin's USD product, kept under the coin's lower-case symbol. Nothing starts
// it: the first access of shared() creates and starts it, and from then on it runs by itself.
class CoinbaseWebsocket final : public LiveFeed {
public:
    // The REST root answers with a one-member object under this key.
    static inline const QString probeText = QStringLiteral(R"({"message":)");
    static constexpr std::chrono::seconds connectTimeout{60};

    explicit CoinbaseWebsocket(Services services);
    ~CoinbaseWebsocket() override;

    // The first access creates the feed (by the maker the program installs) and starts it.
    static CoinbaseWebsocket *shared();

    // Subscribes the USD products of the symbols not yet subscribed on the current socket, in
    // one message; nothing while not connected.
    void subscribe(const QStringList &symbols) override;

    // Latest ticker per coin, by lower-case symbol.
    const QMap<QString, CoinbaseTicker> &tickerBasket() const { return m_tickerBasket; }

private:
    QUrl streamAddress() const override { return services().streamUrl; }
    void handleText(const QString &text, Clock::TimePoint now) override;
    void logEvent(const WebSocketEvent &event) const override;
    void clearBasket() override { m_tickerBasket.clear(); }

    QMap<QString, CoinbaseTicker> m_tickerBasket;
};
