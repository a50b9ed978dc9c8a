#include "market/Coin.h"

#include "market/PriceSources.h"

#include "feeds/Binance.h"
#include "feeds/CoinbaseHttp.h"
#include "feeds/ExchangeRate.h"
#include "platform/Clock.h"

#include <charconv>
#include <chrono>

Coin::Coin() {
    numberFormatter.setMinimumFractionDigits(2);
    numberFormatter.setMaximumFractionDigits(8);
}

std::shared_ptr<Coin> Coin::fromJson(const JsonMap &json) {
    auto coin = std::make_shared<Coin>();
    coin->readJSON(json);
    return coin;
}

std::optional<QList<CoinPtr>> Coin::listFromJson(const QByteArray &text) {
    return mapJsonList<CoinPtr>(text, &Coin::fromJson);
}

void Coin::readJSON(const JsonMap &json) {
    id = json.text(QStringLiteral("id"));
    symbol = json.text(QStringLiteral("symbol"));
    name = json.text(QStringLiteral("name"));
    image = json.text(QStringLiteral("image"));
    current_price = json.float32(QStringLiteral("current_price"));
    market_cap = json.uint32(QStringLiteral("market_cap"));
    market_cap_rank = json.int64(QStringLiteral("market_cap_rank"));
    fully_diluted_valuation = json.uint32(QStringLiteral("fully_diluted_valuation"));
    total_volume = json.uint32(QStringLiteral("total_volume"));
    high_24h = json.uint32(QStringLiteral("high_24h"));
    low_24h = json.uint32(QStringLiteral("low_24h"));
    price_change_24h = json.float32(QStringLiteral("price_change_24h"));
    price_change_percentage_24h = json.float32(QStringLiteral("price_change_percentage_24h"));
    market_cap_change_24h = json.uint32(QStringLiteral("market_cap_change_24h"));
    market_cap_change_percentage_24h =
        json.float32(QStringLiteral("market_cap_change_percentage_24h"));
    circulating_supply = json.uint32(QStringLiteral("circulating_supply"));
    total_supply = json.uint32(QStringLiteral("total_supply"));
    max_supply = json.uint32(QStringLiteral("max_supply"));
    ath = json.uint32(QStringLiteral("ath"));
    ath_change_percentage = json.float32(QStringLiteral("ath_change_percentage"));
    sparkline_7d = json.numberArray(QStringLiteral("sparkline_in_7d.price"));

    if (image) {
        QString small = *image;
        small.replace(QStringLiteral("large"), QStringLiteral("small"));
        small_image = small;
    } else {
        small_image.reset();
    }

    if (sparkline_7d && !sparkline_7d->isEmpty()) {
        sparkline_available = true;
        sparkline_color = sparkline_7d->first() > sparkline_7d->last() ? SparklineColor::Red
                                                                       : SparklineColor::Green;
    } else {
        sparkline_available = false;
        sparkline_color = SparklineColor::Red;
    }
}

namespace {

constexpr std::chrono::minutes freshFor{1};

bool isFresh(Clock::TimePoint createdAt, Clock::TimePoint now) {
    return createdAt + freshFor > now;
}

// A price text in the C locale's form, the whole text one number.
std::optional<float> parsePrice(const QString &text) {
    const QByteArray bytes = text.toLatin1();
    if (text.isEmpty() || bytes.size() != text.size())
        return std::nullopt;
    float value = 0;
    const char *end = bytes.constData() + bytes.size();
    const auto result = std::from_chars(bytes.constData(), end, value);
    if (result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<QString> Coin::displayPrice() {
    static const PriceSources shared{
        [] { return static_cast<const Binance *>(Binance::shared()); },
        [] { return static_cast<const CoinbaseHttp *>(CoinbaseHttp::shared()); },
        [] { return ExchangeRate::rate(); }, Clock::system()};
    return displayPrice(shared);
}

std::optional<QString> Coin::displayPrice(const PriceSources &sources) {
    // The live feed exists from the first read on, whatever the coin.
    const Binance *binance = sources.binance();
    const Clock::TimePoint now = (sources.clock ? sources.clock : Clock::system())->now();

    std::optional<float> price;
    // Without a symbol neither live source can be looked up.
    if (symbol) {
        const auto entry = binance->tickerBasket.constFind(*symbol);
        if (entry != binance->tickerBasket.cend() && entry->createdAt && entry->close &&
            isFresh(*entry->createdAt, now))
            price = parsePrice(*entry->close);
        if (!price) {
            const std::optional<CoinbaseHttpTicker> ticker = sources.coinbase()->ticker(*symbol);
            if (ticker && ticker->price && isFresh(ticker->createdAt, now))
                price = parsePrice(*ticker->price);
        }
    }
    if (!price)
        price = current_price;
    if (!price)
        return std::nullopt;

    setFractionDigits(*price);
    const float value = *price * sources.rate();
    return numberFormatter.format(value);
}

std::optional<QString> Coin::displayPrice(const ::PriceSources &sources) const {
    const Clock::TimePoint now = sources.now();
    std::optional<float> price;
    if (symbol) {
        for (const auto &ticker : {sources.liveTicker(*symbol), sources.fallbackTicker(*symbol)}) {
            if (!price && ticker && isFresh(ticker->createdAt, now))
                price = parsePrice(ticker->price);
        }
    }
    if (!price)
        price = current_price;
    if (!price)
        return std::nullopt;
    Coin copy;
    copy.setFractionDigits(*price);
    return copy.numberFormatter.format(*price * sources.rate());
}

void Coin::setFractionDigits(float price) {
    int digits = 2;
    if (price < 0.0001f)
        digits = 8;
    else if (price < 0.01f)
        digits = 6;
    else if (price < 1.0f)
        digits = 4;
    numberFormatter.setMinimumFractionDigits(digits);
    numberFormatter.setMaximumFractionDigits(digits);
}
