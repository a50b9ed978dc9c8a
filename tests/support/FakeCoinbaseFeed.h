#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebSocketProtocol>

class QWebSocket;
class QWebSocketServer;

// The exchange's websocket feed on loopback. It records every text frame it receives, answers
// each "subscribe" message with a "subscriptions" message listing every product of the
// connection, and lets a test push ticker messages or raw frames, stay silent, close the
// connection with a closing handshake or drop it.
class FakeCoinbaseFeed final : public QObject {
    Q_OBJECT

public:
    struct Frame {
        int connection = 0; // index of the connection, in the order accepted
        QString text;
    };

    explicit FakeCoinbaseFeed(QObject *parent = nullptr);
    ~FakeCoinbaseFeed() override;

    // Listens for plain ws:// on 127.0.0.1 on a free port.
    bool start();
    // e.g. ws://127.0.0.1:4711
    QUrl baseUrl() const { return m_baseUrl; }

    int connectionCount() const { return int(m_connections.size()); }
    const QList<Frame> &frames() const { return m_frames; }
    // The frames that parse as JSON objects with "type" "subscribe".
    QList<QJsonObject> subscribeMessages() const;
    // Whether the "subscriptions" answer goes out (it does unless turned off).
    void setAnswerSubscriptions(bool answer) { m_answerSubscriptions = answer; }

    // To the latest connection.
    void sendText(const QString &text);
    void sendTicker(const QString &productId, const QString &price);
    void sendBinary(const QByteArray &data);
    void closeLatest(QWebSocketProtocol::CloseCode code, const QString &reason);
    void abortLatest();

private:
    void onNewConnection();
    void onText(int index, const QString &text);
    QWebSocket *latest() const;

    QWebSocketServer *m_server = nullptr;
    QUrl m_baseUrl;
    QList<QPointer<QWebSocket>> m_connections;
    QList<QStringList> m_products; // per connection
    QList<Frame> m_frames;
    bool m_answerSubscriptions = true;
};
