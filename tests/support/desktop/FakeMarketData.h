/*
 * Serves a markets reply for eight fixed coins, each with a one-coloured 32 by 32 logo served on
 * the same fake service and a computed week of hourly prices. The prices come from a formula
 * rather than stored data, so every call gives the same numbers.
 */
#pragma once

#include "FakeHttpService.h"
#include "TinyPng.h"

#include <QColor>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

// Made-up markets of the eight default favourites, with a logo for each on the fake service and
// a 7-day sparkline, for running the program by hand and for screenshots.
inline void serveDefaultFavorites(FakeMarketService &service) {
    // One row of the table: price is the current price, change the 24-hour percentage, and color
    // the fill of the coin's logo.
    struct Entry {
        const char *id;
        const char *symbol;
        const char *name;
        double price;
        double change;
        QColor color;
    };
    const Entry entries[] = {
        {"bitcoin", "btc", "Bitcoin", 64000.5, 2.35, QColor(247, 147, 26)},
        {"ethereum", "eth", "Ethereum", 3200.25, -0.4, QColor(98, 126, 234)},
        {"binancecoin", "bnb", "BNB", 585.1, 1.12, QColor(243, 186, 47)},
        {"cardano", "ada", "Cardano", 0.4512, -3.27, QColor(0, 51, 173)},
        {"polkadot", "dot", "Polkadot", 7.031, 0.0, QColor(230, 0, 122)},
        {"uniswap", "uni", "Uniswap", 9.87, 5.5, QColor(255, 0, 122)},
        {"solana", "sol", "Solana", 142.8, 4.01, QColor(20, 241, 149)},
        {"dogecoin", "doge", "Dogecoin", 0.1234, -1.234, QColor(194, 166, 51)},
    };
    QJsonArray coins;
    // The seed shifts the phase of both sine waves per coin, so the eight sparklines differ; it
    // runs from 1 to 8 in table order.
    int seed = 1;
    for (const Entry &e : entries) {
        const QString image =
            service.baseUrl().toString() + QStringLiteral("/images/%1.png").arg(e.id);
        service.setReply(QStringLiteral("/images/%1.png").arg(QLatin1String(e.id)),
                         FakeHttpService::Reply{200, tinyPng(e.color, 32, 32), "image/png"});
        // A week of hourly points: a drift towards the 24-hour change and a wobble.
        QJsonArray points;
        for (int hour = 0; hour < 168; ++hour) {
            // The two waves have amplitudes of 1.2% and 2%, so together they stay within about
            // 3.2% of the price. The drift grows linearly from 0 at hour 0 to change × 167/168
            // percent at hour 167. For bitcoin at hour 0 with seed 1: sin(1)·0.012 + sin(2)·0.02 ≈
            // 0.0283, giving about 64000.5 × 1.0283 ≈ 65811.
            const double wobble =
                std::sin(hour * 0.21 + seed) * 0.012 + std::sin(hour * 0.057 + seed * 2) * 0.02;
            points.append(e.price * (1 + wobble + e.change / 100.0 * hour / 168.0));
        }
        ++seed;
        coins.append(QJsonObject{{"id", e.id},
                                 {"symbol", e.symbol},
                                 {"name", e.name},
                                 {"image", image},
                                 {"current_price", e.price},
                                 {"price_change_percentage_24h", e.change},
                                 {"sparkline_in_7d", QJsonObject{{"price", points}}}});
    }
    service.setMarkets(QJsonDocument(coins).toJson(QJsonDocument::Compact));
}
