// Serves scripted market data on loopback for running the program by hand: prints the variables
// that point the program at it, then answers until stopped. With --watcher it also stands in for a
// panel on the session bus, taking the status item's registration. With --catalogue N the coin
// catalogue holds N generated entries after the named coins (for the memory figures).
#include "FakeCatalogue.h"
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
    const qsizetype catalogueOption = app.arguments().indexOf(QStringLiteral("--catalogue"));
    serveCatalogue(service, catalogueOption > 0 && catalogueOption + 1 < app.arguments().size()
                                ? app.arguments().at(catalogueOption + 1).toInt()
                                : 0);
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
