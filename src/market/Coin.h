#pragma once

#include "market/PriceSources.h"
#include "platform/JsonMap.h"
#include "platform/NumberFormatter.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The sparkline's colour: the plain red of a falling week, the plain green of any other.
enum class SparklineColor { Red, Green };

// One coin's market snapshot from the markets list, with what is derived from it for display.
// Records are shared (the favourites list and the pinned-coin map hold the same objects) and are
// not changed after mapping.
class Coin final {
public:
    Coin();
    Coin(const Coin &) = delete;
    Coin &operator=(const Coin &) = delete;

    // Makes a record with its defaults and fills it from one markets entry; never fails.
    static std::shared_ptr<Coin> fromJson(const JsonMap &json);
    // Maps a markets answer: an array gives its entries, a single object one record, anything
    // else nothing.
    static std::optional<QList<std::shared_ptr<Coin>>> listFromJson(const QByteArray &text);

    void readJSON(const JsonMap &json);

    // The price as shown, without currency sign: the live price under a minute old (the
    // exchange stream first, then the fallback), else the market price, converted into the
    // chosen fiat currency. Nothing when no source has a price. A price that is not finite and
    // positive counts as none, and so does any price under a rate that is not.
    std::optional<QString> displayPrice(const PriceSources &sources) const;
    // The fraction digits of a price shown for a USD price: more for smaller prices.
    static int fractionDigits(float price);
    // Sets the formatter's minimum and maximum fraction digits from a USD price.
    void setFractionDigits(float price);

    // A cache: every display price sets its fraction digits before formatting, so the result
    // never depends on an earlier call.
    mutable NumberFormatter numberFormatter;

    std::optional<QString> id;
    std::optional<QString> symbol;
    std::optional<QString> name;
    std::optional<QString> image;
    std::optional<float> current_price;
    std::optional<quint32> market_cap;
    std::optional<qint64> market_cap_rank;
    std::optional<quint32> fully_diluted_valuation;
    std::optional<quint32> total_volume;
    std::optional<quint32> high_24h;
    std::optional<quint32> low_24h;
    std::optional<float> price_change_24h;
    std::optional<float> price_change_percentage_24h;
    std::optional<quint32> market_cap_change_24h;
    std::optional<float> market_cap_change_percentage_24h;
    std::optional<quint32> circulating_supply;
    std::optional<quint32> total_supply;
    std::optional<quint32> max_supply;
    std::optional<quint32> ath;
    std::optional<float> ath_change_percentage;
    std::optional<QString> small_image;
    std::optional<QList<double>> sparkline_7d;
    std::optional<SparklineColor> sparkline_color;
    bool sparkline_available = false;
};

using CoinPtr = std::shared_ptr<Coin>;
