#pragma once

#include "market/Tickers.h"
#include "platform/JsonMap.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The detail record of one coin, as the coin request answers it. Money, supply and ratio figures
// are whole numbers with the fraction dropped.
struct CoinDetail {
    std::optional<QString> id;
    std::optional<QString> symbol;
    std::optional<QString> name;
    std::optional<QString> hashing_algorithm;
    std::optional<QStringList> categories;
    std::optional<QString> description;
    std::optional<QStringList> homepage;
    std::optional<QStringList> blockchain_site;
    std::optional<QStringList> official_forum;
    std::optional<QString> twitter;
    std::optional<QString> facebook;
    std::optional<QString> reddit;
    std::optional<QStringList> github;
    std::optional<QString> image_large;
    std::optional<QString> image_small;
    std::optional<QString> image_thumb;
    std::optional<QString> genesis_date;
    std::optional<qint64> market_cap_rank;
    std::optional<qint64> total_value_locked_usd;
    std::optional<qint64> total_value_locked_btc;
    std::optional<qint64> mcap_to_tvl_ratio;
    std::optional<qint64> fdv_to_tvl_ratio;
    std::optional<qint64> market_cap;
    std::optional<qint64> fully_diluted_valuation;
    std::optional<qint64> total_volume;
    std::optional<qint64> total_supply;
    std::optional<qint64> max_supply;
    std::optional<qint64> circulating_supply;
    // The description without its markup tags; absent when there is no description.
    std::optional<QString> description_without_htmltags;
    std::optional<QList<Tickers>> tickers;

    static CoinDetail fromJson(const JsonMap &json);
    // The record of a coin-detail answer; nothing when the body is not UTF-8 text holding a JSON
    // object.
    static std::optional<CoinDetail> fromAnswer(const QByteArray &body);
    void readJSON(const JsonMap &json);

    // The link to buy the coin: the trade address of the first "Binance" or "Bitfinix" market,
    // its query replaced by the maker's referral item.
    std::optional<QString> tradeLink() const;
};
