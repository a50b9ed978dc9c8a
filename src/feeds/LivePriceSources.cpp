#include "feeds/LivePriceSources.h"

#include "feeds/Binance.h"
#include "feeds/CoinbaseHttp.h"
#include "feeds/ExchangeRate.h"

LivePriceSources::LivePriceSources(std::function<const Binance *()> liveFeed,
                                   std::function<const CoinbaseHttp *()> fallbackFeed,
                                   const Clock *clock)
    : m_liveFeed(std::move(liveFeed))
    , m_fallbackFeed(std::move(fallbackFeed))
    , m_clock(clock ? clock : Clock::system()) {}

std::optional<TimedPrice> LivePriceSources::liveTicker(const QString &symbol) const {
    const Binance *feed = m_liveFeed();
    const auto entry = feed->tickerBasket.constFind(symbol);
    if (entry == feed->tickerBasket.cend() || !entry->createdAt || !entry->close)
        return std::nullopt;
    return TimedPrice{*entry->close, *entry->createdAt};
}

std::optional<TimedPrice> LivePriceSources::fallbackTicker(const QString &symbol) const {
    const std::optional<CoinbaseHttpTicker> ticker = m_fallbackFeed()->ticker(symbol);
    if (!ticker || !ticker->price)
        return std::nullopt;
    return TimedPrice{*ticker->price, ticker->createdAt};
}

float LivePriceSources::rate() const {
    return ExchangeRate::rate();
}

QString LivePriceSources::currencySign() const {
    const std::optional<ExchangeRateModel> &table = ExchangeRate::model();
    if (!table || !table->success)
        return QStringLiteral("$");
    const QString code = ExchangeRate::fiatCurrency().value();
    // Without a rate for the code the amount stays in dollars: so must the sign.
    if (!table->rates.contains(code))
        return QStringLiteral("$");
    return currencySymbol(code);
}

Clock::TimePoint LivePriceSources::now() const {
    return m_clock->now();
}
