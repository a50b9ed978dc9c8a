/*
 * A websocket server on loopback that stands in for a ticker feed. onNewConnection gives each
 * accepted socket an index, and each socket's text is routed to onText with that index. onText
 * records every frame, merges the product ids of subscribe messages into that connection's list,
 * and can answer with the whole list. The send, close and abort calls act on the most recently
 * accepted connection only.
 */
#include "FakeCoinbaseFeed.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebSocket>
#include <QWebSocketServer>

FakeCoinbaseFeed::FakeCoinbaseFeed(QObject *parent)
    : QObject(parent) {}

FakeCoinbaseFeed::~FakeCoinbaseFeed() {
    // QPointer is null for sockets that are already deleted; the rest are dropped without a
    // closing handshake.
    for (const QPointer<QWebSocket> &socket : m_connections) {
        if (socket)
            socket->abort();
    }
}

// Port 0 lets the system pick a free port; serverPort() then reports it for the base URL.
bool FakeCoinbaseFeed::start() {
    m_server = new QWebSocketServer(QStringLiteral("fake-coinbase"),
                                    QWebSocketServer::NonSecureMode, this);
    connect(m_server, &QWebSocketServer::newConnection, this, &FakeCoinbaseFeed::onNewConnection);
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        return false;
    m_baseUrl = QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_server->serverPort()));
    return true;
}

QList<QJsonObject> FakeCoinbaseFeed::subscribeMessages() const {
    QList<QJsonObject> out;
    for (const Frame &frame : m_frames) {
        const QJsonDocument doc = QJsonDocument::fromJson(frame.text.toUtf8());
        if (doc.isObject() &&
            doc.object().value(QStringLiteral("type")).toString() == QLatin1String("subscribe"))
            out.append(doc.object());
    }
    return out;
}

void FakeCoinbaseFeed::onNewConnection() {
    // Drains every pending connection, since one signal can stand for several.
    while (QWebSocket *socket = m_server->nextPendingConnection()) {
        // Parented to the fake, so each socket is deleted with it.
        socket->setParent(this);
        // The index is taken before the append, so it matches the socket's position in
        // m_connections and in m_products.
        const int index = int(m_connections.size());
        m_connections.append(socket);
        m_products.append(QStringList());
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, index](const QString &text) { onText(index, text); });
    }
}

void FakeCoinbaseFeed::onText(int index, const QString &text) {
    // Recorded before parsing, so frames that are not JSON still show in frames().
    m_frames.append({index, text});
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject() ||
        doc.object().value(QStringLiteral("type")).toString() != QLatin1String("subscribe"))
        return;
    // Merges without duplicates, e.g. subscribing ["A","B"] and then ["B","C"] leaves A, B, C. A
    // non-string id becomes an empty string.
    for (const QJsonValue id : doc.object().value(QStringLiteral("product_ids")).toArray()) {
        if (!m_products[index].contains(id.toString()))
            m_products[index].append(id.toString());
    }
    // The products are still merged when answers are off, so a later answer lists them all.
    if (!m_answerSubscriptions)
        return;
    const QJsonObject channel{
        {QStringLiteral("name"), QStringLiteral("ticker")},
        {QStringLiteral("product_ids"), QJsonArray::fromStringList(m_products[index])}};
    const QJsonObject answer{{QStringLiteral("type"), QStringLiteral("subscriptions")},
                             {QStringLiteral("channels"), QJsonArray{channel}}};
    // No answer goes out if the socket is already gone.
    if (QWebSocket *socket = m_connections[index])
        socket->sendTextMessage(
            QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
}

QWebSocket *FakeCoinbaseFeed::latest() const {
    // The last accepted connection, even if it has closed; null before any connection.
    return m_connections.isEmpty() ? nullptr : m_connections.last().data();
}

void FakeCoinbaseFeed::sendText(const QString &text) {
    if (QWebSocket *socket = latest())
        socket->sendTextMessage(text);
}

void FakeCoinbaseFeed::sendTicker(const QString &productId, const QString &price) {
    // Every field except product and price is fixed.
    const QJsonObject ticker{
        {QStringLiteral("type"), QStringLiteral("ticker")},
        {QStringLiteral("sequence"), 37475248783.0},
        {QStringLiteral("product_id"), productId},
        {QStringLiteral("price"), price},
        {QStringLiteral("open_24h"), QStringLiteral("1.00")},
        {QStringLiteral("volume_24h"), QStringLiteral("1000.0")},
        {QStringLiteral("side"), QStringLiteral("buy")},
        {QStringLiteral("time"), QStringLiteral("2026-12-12T16:00:00.000000Z")},
        {QStringLiteral("trade_id"), 4242},
        {QStringLiteral("last_size"), QStringLiteral("0.01")}};
    sendText(QString::fromUtf8(QJsonDocument(ticker).toJson(QJsonDocument::Compact)));
}

void FakeCoinbaseFeed::sendBinary(const QByteArray &data) {
    if (QWebSocket *socket = latest())
        socket->sendBinaryMessage(data);
}

void FakeCoinbaseFeed::closeLatest(QWebSocketProtocol::CloseCode code, const QString &reason) {
    if (QWebSocket *socket = latest())
        socket->close(code, reason);
}

void FakeCoinbaseFeed::abortLatest() {
    if (QWebSocket *socket = latest())
        socket->abort();
}
