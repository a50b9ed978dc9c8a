#pragma once

#include "feeds/BinanceMiniTicker.h"
#include "market/PriceSources.h"

#include <functional>

class CoinbaseHttp;

// The program's price sources: the exchange stream's basket, the fallback feed's tickers, the
// rates client's last answer and a clock. The feeds are looked up on every read, so a feed made
// on first use exists from the first read on.
class LivePriceSources final : public PriceSources {
public:
    LivePriceSources(std::function<const MiniTickerBasket *()> liveBasket,
                     std::function<const CoinbaseHttp *()> fallbackFeed,
                     const Clock *clock = Clock::system());

    std::optional<TimedPrice> liveTicker(const QString &symbol) const override;
    std::optional<TimedPrice> fallbackTicker(const QString &symbol) const override;
    float rate() const override;
    // The locale's symbol for the "fiat_currency" setting (possibly empty) once rates with a
    // "success" member and a rate for that currency are held; "$" whenever amounts stay in
    // dollars (factor 1).
    QString currencySign() const override;
    Clock::TimePoint now() const override;

private:
    std::function<const MiniTickerBasket *()> m_liveBasket;
    std::function<const CoinbaseHttp *()> m_fallbackFeed;
    const Clock *m_clock;
};
