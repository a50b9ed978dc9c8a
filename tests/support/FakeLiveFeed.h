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

// An exchange's websocket endpoint on loopback, for either live feed. It records every text
// frame it receives and answers as the exchange does: Binance's "LIST_SUBSCRIPTIONS" and
// "SUBSCRIBE" requests ({"result": ..., "id": ...}), Coinbase's "subscribe" messages (a
// "subscriptions" message listing every product of the connection). A test pushes events or raw
// frames, lets it go silent, closes the connection with a closing handshake or drops it.
class FakeLiveFeed final : public QObject {
    Q_OBJECT

public:
    struct Frame {
        int connection = 0; // index of the connection, in the order accepted
        QString text;
    };

    explicit FakeLiveFeed(QObject *parent = nullptr);
    ~FakeLiveFeed() override;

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
    // The frames that parse as JSON objects with "type" "subscribe".
    QList<QJsonObject> subscribeMessages() const;
    void clearFrames() { m_frames.clear(); }

    // What "LIST_SUBSCRIPTIONS" answers; by default the streams of the connection (the one in
    // its path and every one subscribed on it).
    void setSubscriptionList(std::optional<QStringList> streams) {
        m_subscriptionList = std::move(streams);
    }
    // Whether "subscribe" is answered with "subscriptions" (it is unless turned off).
    void setAnswerSubscriptions(bool answer) { m_answerSubscriptions = answer; }

    // To the latest connection.
    void sendText(const QString &text);
    // The size of the frames a message is cut into (512 KiB unless changed): a larger one sends
    // a big message as one frame.
    void setOutgoingFrameSize(quint64 bytes);
    void sendMiniTicker(const QString &marketSymbol, const QString &close,
                        double eventTime = 1672515782136.0);
    void sendTicker(const QString &productId, const QString &price);
    void sendBinary(const QByteArray &data);
    void closeLatest(QWebSocketProtocol::CloseCode code, const QString &reason);
    void abortLatest();

private:
    bool listen();
    void onNewConnection();
    void onText(int index, const QString &text);
    void onSubscribe(int index, const QJsonObject &message);
    QWebSocket *latest() const;

    QWebSocketServer *m_server = nullptr;
    QUrl m_baseUrl;
    QList<QPointer<QWebSocket>> m_connections;
    QList<QStringList> m_streams; // per connection: streams or products
    QStringList m_paths;
    QList<Frame> m_frames;
    std::optional<QStringList> m_subscriptionList;
    bool m_answerSubscriptions = true;
};
