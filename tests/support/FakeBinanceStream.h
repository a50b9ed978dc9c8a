#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebSocketProtocol>

#include <optional>

class QWebSocket;
class QWebSocketServer;

// The exchange's websocket stream on loopback. It records every text frame it receives, answers
// "LIST_SUBSCRIPTIONS" and "SUBSCRIBE" requests as the exchange does ({"result": ..., "id": ...}),
// and lets a test push mini-ticker events, raw text or binary frames, go silent, close the
// connection with a closing handshake or drop it.
class FakeBinanceStream final : public QObject {
    Q_OBJECT

public:
    struct Frame {
        int connection = 0; // index of the connection, in the order accepted
        QString text;
    };

    explicit FakeBinanceStream(QObject *parent = nullptr);
    ~FakeBinanceStream() override;

    // Listens for plain ws:// on 127.0.0.1 on a free port.
    bool start();
    // Listens for wss:// with a self-signed certificate, which a verifying client refuses.
    bool startSecure();
    // e.g. ws://127.0.0.1:4711
    QUrl baseUrl() const { return m_baseUrl; }

    int connectionCount() const { return int(m_connections.size()); }
    // Connections still open on the fake's side.
    int openConnectionCount() const;
    // The request path of each connection, in the order accepted.
    QStringList paths() const { return m_paths; }
    const QList<Frame> &frames() const { return m_frames; }
    // The frames that parse as JSON objects whose "method" is the given one.
    QList<QJsonObject> requests(const QString &method) const;
    void clearFrames() { m_frames.clear(); }

    // What "LIST_SUBSCRIPTIONS" answers; by default the streams of the connection (the one in
    // its path and every one subscribed on it).
    void setSubscriptionList(std::optional<QStringList> streams) {
        m_subscriptionList = std::move(streams);
    }

    // To the latest connection.
    void sendText(const QString &text);
    void sendMiniTicker(const QString &marketSymbol, const QString &close,
                        double eventTime = 1672515782136.0);
    void sendBinary(const QByteArray &data);
    void closeLatest(QWebSocketProtocol::CloseCode code, const QString &reason);
    void abortLatest();

private:
    bool listen();
    void onNewConnection();
    void onText(int index, const QString &text);
    QWebSocket *latest() const;

    QWebSocketServer *m_server = nullptr;
    QUrl m_baseUrl;
    QList<QPointer<QWebSocket>> m_connections;
    QList<QStringList> m_streams; // per connection
    QStringList m_paths;
    QList<Frame> m_frames;
    std::optional<QStringList> m_subscriptionList;
};
