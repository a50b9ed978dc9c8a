/*
 * Turns one mini-ticker event into a BinanceMiniTicker, stamped with its arrival time.
 */
#include "feeds/BinanceMiniTicker.h"

BinanceMiniTicker BinanceMiniTicker::fromJson(const JsonMap &json, Clock::TimePoint now) {
    BinanceMiniTicker ticker;
    ticker.timestamp = json.int32(QStringLiteral("E"));
    ticker.createdAt = now;
    ticker.tickerName = json.text(QStringLiteral("s"));
    ticker.open = json.text(QStringLiteral("o"));
    ticker.close = json.text(QStringLiteral("c"));
    ticker.high = json.text(QStringLiteral("h"));
    ticker.low = json.text(QStringLiteral("l"));
    if (ticker.tickerName) {
        const QString &name = *ticker.tickerName;
        // Drops the last four letters and lower-cases the rest: ETHUSDT keeps 7-4=3 letters,
        // giving eth; a name under four letters gives empty text.
        ticker.symbol = name.left(std::max<qsizetype>(name.size() - 4, 0)).toLower();
    }
    return ticker;
}
