/*
 * Sets up the fake market service to answer a coin search and one coin's detail record. The search
 * reply holds four hand-written coins first, whose thumbnail URLs point back at the same service,
 * followed by any generated entries taken from catalogueAnswer. The bitcoin detail is a fixed JSON
 * text whose image URL is filled in from the service's base address at call time.
 */
#pragma once

#include "CatalogueAnswer.h"
#include "FakeHttpService.h"
#include "TinyPng.h"

#include <QColor>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// A catalogue of a few named coins with thumbnails on the fake service, and as many generated
// entries after them as asked, plus a detail record for bitcoin: for running the program by hand,
// for screenshots and for the memory figures.
inline void serveCatalogue(FakeMarketService &service, int generated = 0) {
    // The catalogue: a few named coins with thumbnails on the fake service.
    service.setReply(
        QStringLiteral("/images/tether.png"),
        FakeHttpService::Reply{200, tinyPng(QColor(38, 161, 123), 32, 32), "image/png"});
    // Builds an absolute URL on the fake service, so the client asks it and no real host for
    // thumbnails; the id "bitcoin" gives the base address followed by "/images/bitcoin.png".
    const auto thumb = [&service](const char *id) {
        return service.baseUrl().toString() +
               QStringLiteral("/images/%1.png").arg(QLatin1String(id));
    };
    // The four named entries always come first, in this order, ahead of any generated ones.
    QJsonArray catalogue{
        QJsonObject{{"id", "bitcoin"},
                    {"symbol", "BTC"},
                    {"name", "Bitcoin"},
                    {"market_cap_rank", 1},
                    {"thumb", thumb("bitcoin")}},
        QJsonObject{{"id", "ethereum"},
                    {"symbol", "ETH"},
                    {"name", "Ethereum"},
                    {"market_cap_rank", 2},
                    {"thumb", thumb("ethereum")}},
        QJsonObject{{"id", "tether"},
                    {"symbol", "USDT"},
                    {"name", "Tether"},
                    {"market_cap_rank", 3},
                    {"thumb", thumb("tether")}},
        QJsonObject{{"id", "dogecoin"},
                    {"symbol", "DOGE"},
                    {"name", "Dogecoin"},
                    {"market_cap_rank", 8},
                    {"thumb", thumb("dogecoin")}},
    };
    // A zero or negative count adds nothing. Only the "coins" array of the generated answer is
    // used. If that text failed to parse, fromJson would give a null document whose object is
    // empty, so the lookup yields an empty array and nothing is appended.
    if (generated > 0) {
        const QJsonArray more = QJsonDocument::fromJson(catalogueAnswer(generated))
                                    .object()
                                    .value(QStringLiteral("coins"))
                                    .toArray();
        for (const QJsonValue &entry : more)
            catalogue.append(entry);
    }
    // The merged array is wrapped back into an object under "coins", the same shape the generated
    // answer has, and sent as compact JSON.
    service.setReply(QStringLiteral("/api/v3/search"), 200,
                     QJsonDocument(QJsonObject{{QStringLiteral("coins"), catalogue}})
                         .toJson(QJsonDocument::Compact));
    // The detail is kept as raw JSON rather than built objects, so it can carry an HTML link with
    // escaped quotes, CR LF line breaks, empty homepage strings and a null locked value. The
    // "IMAGE" placeholder is replaced afterwards because the thumbnail URL depends on the base
    // address, which is only known at run time.
    service.setReply(QStringLiteral("/api/v3/coins/bitcoin"), 200,
                     QByteArray(R"json({
        "id": "bitcoin", "symbol": "btc", "name": "Bitcoin", "hashing_algorithm": "SHA-256",
        "categories": ["Cryptocurrency", "Layer 1 (L1)"],
        "description": {"en": "Bitcoin is the first <a href=\"https://bitcoin.org\">decentralized</a> digital currency.\r\n\r\nIt runs on a peer-to-peer network."},
        "links": {"homepage": ["https://bitcoin.org", "", ""], "twitter_screen_name": "bitcoin",
                  "facebook_username": "bitcoins", "subreddit_url": "https://www.reddit.com/r/Bitcoin/",
                  "repos_url": {"github": ["https://github.com/bitcoin/bitcoin"]}},
        "image": {"large": "IMAGE"},
        "market_data": {"market_cap_rank": 1, "total_value_locked": null, "market_cap": {"usd": 1262345678901},
                        "fully_diluted_valuation": {"usd": 1350000000000},
                        "total_volume": {"usd": 35123456789}, "total_supply": 21000000,
                        "max_supply": 21000000, "circulating_supply": 19650000},
        "tickers": [{"market": {"name": "Binance"}, "trade_url": "https://www.binance.com/en/trade/BTC_USDT"}]
    })json")
                         .replace("IMAGE", thumb("bitcoin").toUtf8()));
}
