// Serves scripted market data on loopback for running the program by hand: prints the variables
// that point the program at it, then answers until stopped. With --watcher it also stands in for a
// panel on the session bus, taking the status item's registration. With --catalogue N the coin
// catalogue holds N generated entries after the named coins (for the memory figures).
#include "CatalogueAnswer.h"
#include "FakeHttpService.h"
#include "FakeMarketData.h"
#include "FakeStatusNotifierWatcher.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

int main(int argc, char *argv[]) {
    // Gui for the logos it draws; no window is shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    FakeMarketService service;
    if (!service.start()) {
        QTextStream(stderr) << "Could not listen on 127.0.0.1\n";
        return 1;
    }
    serveDefaultFavorites(service);
    // The catalogue: a few named coins with thumbnails on the fake service.
    service.setReply(
        QStringLiteral("/images/tether.png"),
        FakeHttpService::Reply{200, tinyPng(QColor(38, 161, 123), 32, 32), "image/png"});
    const auto thumb = [&service](const char *id) {
        return service.baseUrl().toString() +
               QStringLiteral("/images/%1.png").arg(QLatin1String(id));
    };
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
    const qsizetype catalogueOption = app.arguments().indexOf(QStringLiteral("--catalogue"));
    if (catalogueOption > 0 && catalogueOption + 1 < app.arguments().size()) {
        const int generated = app.arguments().at(catalogueOption + 1).toInt();
        const QJsonArray more = QJsonDocument::fromJson(catalogueAnswer(generated))
                                    .object()
                                    .value(QStringLiteral("coins"))
                                    .toArray();
        for (const QJsonValue &entry : more)
            catalogue.append(entry);
    }
    service.setReply(
        "/api/v3/search", 200,
        QJsonDocument(QJsonObject{{"coins", catalogue}}).toJson(QJsonDocument::Compact));
    service.setReply("/api/v3/coins/bitcoin", 200,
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
    service.setReply("/api/v3/exchanges", 200, "[]");
    service.setReply("/v6/latest/USD", 200,
                     R"({"result":"success","base_code":"USD",)"
                     R"("time_last_update_utc":"Thu, 01 Jan 2026 00:02:31 +0000",)"
                     R"("rates":{"USD":1,"EUR":0.92,"GBP":0.79}})");

    const QString base = service.baseUrl().toString();
    QTextStream out(stdout);
    out << "export QUILLMORE_COINGECKO_URL=" << base << "\n";
    out << "export QUILLMORE_RATES_URL=" << base << "/v6/latest/USD\n";
    // Nothing answers for the live feeds: prices come from the market data.
    for (const char *name : {"QUILLMORE_BINANCE_STREAM_URL", "QUILLMORE_BINANCE_API_URL",
                             "QUILLMORE_COINBASE_API_URL", "QUILLMORE_COINBASE_FEED_URL"})
        out << "export " << name << "=http://127.0.0.1:9\n";
    out.flush();

    std::unique_ptr<FakeStatusNotifierWatcher> watcher;
    if (app.arguments().contains(QStringLiteral("--watcher"))) {
        watcher = std::make_unique<FakeStatusNotifierWatcher>();
        if (!watcher->start()) {
            QTextStream(stderr)
                << "Could not take org.kde.StatusNotifierWatcher on the session bus\n";
            return 1;
        }
        QObject::connect(watcher.get(), &FakeStatusNotifierWatcher::itemRegistered,
                         [](const QString &service) {
                             QTextStream(stderr) << "status item registered: " << service << "\n";
                         });
    }
    return app.exec();
}
