// Serves scripted market data on loopback for running the program by hand: prints the variables
// that point the program at it, then answers until stopped. With --watcher it also stands in for a
// panel on the session bus, taking the status item's registration. With --catalogue N the coin
// catalogue holds N generated entries after the named coins (for the memory figures).
#include "CatalogueAnswer.h"
#include "FakeHttpService.h"
#include "FakeStatusNotifierWatcher.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    FakeMarketService service;
    if (!service.start()) {
        QTextStream(stderr) << "Could not listen on 127.0.0.1\n";
        return 1;
    }
    const QJsonArray coins{
        QJsonObject{{"id", "bitcoin"},
                    {"symbol", "btc"},
                    {"name", "Bitcoin"},
                    {"current_price", 64000.5},
                    {"price_change_percentage_24h", 2.35}},
        QJsonObject{{"id", "ethereum"},
                    {"symbol", "eth"},
                    {"name", "Ethereum"},
                    {"current_price", 3200.25},
                    {"price_change_percentage_24h", -0.4}},
    };
    service.setMarkets(QJsonDocument(coins).toJson(QJsonDocument::Compact));
    QJsonArray catalogue{
        QJsonObject{
            {"id", "bitcoin"}, {"symbol", "BTC"}, {"name", "Bitcoin"}, {"market_cap_rank", 1}},
        QJsonObject{
            {"id", "ethereum"}, {"symbol", "ETH"}, {"name", "Ethereum"}, {"market_cap_rank", 2}},
        QJsonObject{
            {"id", "tether"}, {"symbol", "USDT"}, {"name", "Tether"}, {"market_cap_rank", 3}},
        QJsonObject{
            {"id", "dogecoin"}, {"symbol", "DOGE"}, {"name", "Dogecoin"}, {"market_cap_rank", 8}},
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
    service.setReply("/api/v3/coins/bitcoin", 200, R"json({
        "id": "bitcoin", "symbol": "btc", "name": "Bitcoin", "hashing_algorithm": "SHA-256",
        "categories": ["Cryptocurrency", "Layer 1 (L1)"],
        "description": {"en": "Bitcoin is the first <a href=\"https://bitcoin.org\">decentralized</a> digital currency.\r\n\r\nIt runs on a peer-to-peer network."},
        "links": {"homepage": ["https://bitcoin.org", "", ""], "twitter_screen_name": "bitcoin",
                  "facebook_username": "bitcoins", "subreddit_url": "https://www.reddit.com/r/Bitcoin/",
                  "repos_url": {"github": ["https://github.com/bitcoin/bitcoin"]}},
        "market_data": {"market_cap_rank": 1, "total_value_locked": null, "market_cap": {"usd": 1262345678901},
                        "fully_diluted_valuation": {"usd": 1350000000000},
                        "total_volume": {"usd": 35123456789}, "total_supply": 21000000,
                        "max_supply": 21000000, "circulating_supply": 19650000},
        "tickers": [{"market": {"name": "Binance"}, "trade_url": "https://www.binance.com/en/trade/BTC_USDT"}]
    })json");
    service.setReply("/api/v3/exchanges", 200, "[]");
    service.setReply("/latest", 200,
                     R"({"success":true,"base":"USD","date":"2026-01-01",)"
                     R"("rates":{"USD":1,"EUR":0.92,"GBP":0.79}})");

    const QString base = service.baseUrl().toString();
    QTextStream out(stdout);
    for (const char *name : {"QUILLMORE_COINGECKO_URL", "QUILLMORE_RATES_URL"})
        out << "export " << name << "=" << base << "\n";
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
