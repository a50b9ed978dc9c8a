/*
 * Answers the display's price reads from the program's feeds, the rate client and a clock. Each
 * read calls the stored lookup function anew, so whichever basket or fallback feed exists at that
 * moment is used. Ticker results are reduced to a price text with its time, or to nothing. The
 * currency sign falls back to "$" whenever no usable rate table, or no rate for the chosen code,
 * is held.
 */
#include "feeds/LivePriceSources.h"

#include "feeds/CoinbaseHttp.h"
#include "feeds/ExchangeRate.h"

LivePriceSources::LivePriceSources(std::function<const MiniTickerBasket *()> liveBasket,
                                   std::function<const CoinbaseHttp *()> fallbackFeed,
                                   const Clock *clock)
    : m_liveBasket(std::move(liveBasket))
    , m_fallbackFeed(std::move(fallbackFeed))
    , m_clock(clock ? clock : Clock::system()) {}

std::optional<TimedPrice> LivePriceSources::liveTicker(const QString &symbol) const {
    const MiniTickerBasket *basket = m_liveBasket();
    const auto entry = basket->constFind(symbol);
    // An entry lacking its time or its closing price is no ticker, since an untimed price cannot
    // be judged fresh.
    if (entry == basket->cend() || !entry->createdAt || !entry->close)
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
