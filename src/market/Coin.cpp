/*
 * Maps one markets entry into a shared coin record and turns it into the price text the display
 * shows. Reading cleans the shown texts, drops non-finite changes, and derives the small image
 * address and the sparkline colour. displayPrice picks the first fresh, usable price from the live
 * basket, the fallback ticker and the market price, scales it by the fiat rate, and formats it
 * with fraction digits chosen from the unconverted price.
 */
#include "market/Coin.h"

#include "platform/ShownText.h"

#include <charconv>
#include <chrono>
#include <cmath>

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

namespace {

// A change that is not a finite number (a service's overflow) is no change.
std::optional<float> finiteChange(std::optional<float> change) {
    if (change && !std::isfinite(*change))
        return std::nullopt;
    return change;
}

} // namespace

void Coin::readJSON(const JsonMap &json) {
    id = json.text(QStringLiteral("id"));
    // Shown in the panel, the rows and the detail: without characters that cut or reorder them.
    symbol = ShownText::clean(json.text(QStringLiteral("symbol")));
    name = ShownText::clean(json.text(QStringLiteral("name")));
    image = json.text(QStringLiteral("image"));
    current_price = json.float32(QStringLiteral("current_price"));
    market_cap = json.uint32(QStringLiteral("market_cap"));
    market_cap_rank = json.int64(QStringLiteral("market_cap_rank"));
    fully_diluted_valuation = json.uint32(QStringLiteral("fully_diluted_valuation"));
    total_volume = json.uint32(QStringLiteral("total_volume"));
    high_24h = json.uint32(QStringLiteral("high_24h"));
    low_24h = json.uint32(QStringLiteral("low_24h"));
    price_change_24h = finiteChange(json.float32(QStringLiteral("price_change_24h")));
    price_change_percentage_24h =
        finiteChange(json.float32(QStringLiteral("price_change_percentage_24h")));
    market_cap_change_24h = json.uint32(QStringLiteral("market_cap_change_24h"));
    market_cap_change_percentage_24h =
        finiteChange(json.float32(QStringLiteral("market_cap_change_percentage_24h")));
    circulating_supply = json.uint32(QStringLiteral("circulating_supply"));
    total_supply = json.uint32(QStringLiteral("total_supply"));
    max_supply = json.uint32(QStringLiteral("max_supply"));
    ath = json.uint32(QStringLiteral("ath"));
    ath_change_percentage = finiteChange(json.float32(QStringLiteral("ath_change_percentage")));
    sparkline_7d = json.numberArray(QStringLiteral("sparkline_in_7d.price"));

    if (image) {
        // Every "large" in the address becomes "small", so ".../large/x.png" gives
        // ".../small/x.png"; without an image both addresses are absent.
        QString small = *image;
        small.replace(QStringLiteral("large"), QStringLiteral("small"));
        small_image = small;
    } else {
        small_image.reset();
    }

    // A week whose first point lies above its last is red, while equal ends or a rise give green;
    // an absent or empty series marks the sparkline unavailable and leaves the colour red.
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
    // The test is strict: a price created exactly 60 s before now gives createdAt + 60 s == now,
    // which is not fresh.
    return createdAt + freshFor > now;
}

// A price text in the C locale's form, the whole text one number.
std::optional<float> parsePrice(const QString &text) {
    const QByteArray bytes = text.toLatin1();
    if (text.isEmpty() || bytes.size() != text.size())
        return std::nullopt;
    float value = 0;
    const char *end = bytes.constData() + bytes.size();
    // from_chars reads the C form whatever the locale, with no leading space or plus sign; "42.5"
    // gives 42.5, "42.5 " fails because ptr stops short of end, and "nan" or "inf" parse but are
    // then rejected by usable.
    const auto result = std::from_chars(bytes.constData(), end, value);
    if (result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<QString> Coin::displayPrice(const PriceSources &sources) const {
    const Clock::TimePoint now = sources.now();
    // A rate that is not a finite positive factor converts nothing into a price.
    const float rate = sources.rate();
    if (!std::isfinite(rate) || rate <= 0)
        return std::nullopt;
    // A price that is not finite and positive, or that the rate takes past the largest number,
    // is no price: the next source applies, as for a missing one.
    const auto usable = [rate](std::optional<float> price) -> std::optional<float> {
        // The product test catches overflow: a price near the float maximum times a rate of 2 is
        // infinite, so that source is passed over.
        if (!price || !std::isfinite(*price) || *price <= 0 || !std::isfinite(*price * rate))
            return std::nullopt;
        return price;
    };

    std::optional<float> price;
    // Without a symbol neither live source can be looked up.
    if (symbol) {
        // The live price counts only when under a minute old, parsable and usable; otherwise the
        // fallback ticker is tried.
        if (const std::optional<TimedPrice> live = sources.liveTicker(*symbol);
            live && isFresh(live->createdAt, now))
            price = usable(parsePrice(live->price));
        if (!price) {
            if (const std::optional<TimedPrice> fallback = sources.fallbackTicker(*symbol);
                fallback && isFresh(fallback->createdAt, now))
                price = usable(parsePrice(fallback->price));
        }
    }
    // The market price takes no freshness test, as it is the last resort.
    if (!price)
        price = usable(current_price);
    if (!price)
        return std::nullopt;

    // Digits follow the USD price, not the converted value: 0.005 at rate 100 gets six fraction
    // digits and shows 0.5 with six digits.
    const int digits = fractionDigits(*price);
    numberFormatter.setMinimumFractionDigits(digits);
    numberFormatter.setMaximumFractionDigits(digits);
    const float value = *price * rate;
    return numberFormatter.format(value);
}

int Coin::fractionDigits(float price) {
    // For example 0.00005 gives 8, 0.005 gives 6, 0.5 gives 4, and 1 or more gives 2; a NaN fails
    // every test and gives 2.
    if (price < 0.0001f)
        return 8;
    if (price < 0.01f)
        return 6;
    if (price < 1.0f)
        return 4;
    return 2;
}

void Coin::setFractionDigits(float price) {
    const int digits = fractionDigits(price);
    // Both bounds are set equal, as in displayPrice, so exactly that many digits are shown.
    numberFormatter.setMinimumFractionDigits(digits);
    numberFormatter.setMaximumFractionDigits(digits);
}
