// The floor for ./scripts/footprint: the least a panel price ticker must do, written plainly on Qt
// and nothing else. One tray item whose tool tip is the first coin's price, a 400 x 600 window
// with a list of eight rows that a click on the item shows or hides, one HTTP request every
// 5 seconds and one websocket. It reads the same service variables as the program, so both run
// against the same fakes.
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWebSocket>

namespace {

const QStringList favourites{QStringLiteral("bitcoin"),     QStringLiteral("ethereum"),
                             QStringLiteral("binancecoin"), QStringLiteral("cardano"),
                             QStringLiteral("polkadot"),    QStringLiteral("uniswap"),
                             QStringLiteral("solana"),      QStringLiteral("dogecoin")};

QUrl fromEnvironment(const char *variable, const char *fallback) {
    const QString value = qEnvironmentVariable(variable);
    return QUrl(value.isEmpty() ? QString::fromLatin1(fallback) : value);
}

QIcon trayIcon() {
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(247, 147, 26));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(pixmap.rect().adjusted(1, 1, -1, -1));
    return QIcon(pixmap);
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QuillmoreFloor"));
    QApplication::setQuitOnLastWindowClosed(false);

    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.resize(400, 600);
    auto *list = new QListWidget(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(list);
    for (const QString &id : favourites)
        list->addItem(id);

    QSystemTrayIcon tray(trayIcon());
    QObject::connect(&tray, &QSystemTrayIcon::activated, &window,
                     [&window](QSystemTrayIcon::ActivationReason reason) {
                         if (reason != QSystemTrayIcon::Trigger)
                             return;
                         window.setVisible(!window.isVisible());
                     });
    tray.show();

    QNetworkAccessManager network;
    QUrl markets = fromEnvironment("QUILLMORE_COINGECKO_URL", "https://api.coingecko.com");
    markets.setPath(markets.path() + QStringLiteral("/api/v3/coins/markets"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("ids"), favourites.join(QLatin1Char(',')));
    query.addQueryItem(QStringLiteral("vs_currency"), QStringLiteral("usd"));
    markets.setQuery(query);
    QTimer poll;
    poll.setInterval(std::chrono::seconds(5));
    const auto fetch = [&] {
        QNetworkReply *reply = network.get(QNetworkRequest(markets));
        QObject::connect(reply, &QNetworkReply::finished, &tray, [&, reply] {
            reply->deleteLater();
            const QJsonArray coins = QJsonDocument::fromJson(reply->readAll()).array();
            if (coins.isEmpty())
                return;
            const QJsonObject first = coins.first().toObject();
            tray.setToolTip(
                first.value(QStringLiteral("symbol")).toString().toUpper() + QStringLiteral(" $") +
                QString::number(first.value(QStringLiteral("current_price")).toDouble(), 'f', 2));
            if (!window.isVisible())
                return;
            for (int row = 0; row < list->count() && row < coins.size(); ++row) {
                const QJsonObject coin = coins.at(row).toObject();
                list->item(row)->setText(
                    coin.value(QStringLiteral("name")).toString() + QLatin1Char(' ') +
                    QString::number(coin.value(QStringLiteral("current_price")).toDouble()));
            }
        });
    };
    QObject::connect(&poll, &QTimer::timeout, &network, fetch);
    poll.start();
    fetch();

    // One live socket, opened again every 30 seconds while it is not connected.
    QWebSocket socket;
    QUrl stream = fromEnvironment("QUILLMORE_BINANCE_STREAM_URL", "wss://stream.binance.com:9443");
    stream.setPath(stream.path() + QStringLiteral("/ws/btcusdt@miniTicker"));
    QTimer reconnect;
    reconnect.setInterval(std::chrono::seconds(30));
    QObject::connect(&reconnect, &QTimer::timeout, &socket, [&] {
        if (socket.state() == QAbstractSocket::UnconnectedState)
            socket.open(stream);
    });
    reconnect.start();
    socket.open(stream);

    return app.exec();
}
