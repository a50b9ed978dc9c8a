#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QWebSocket;

// One event of a websocket client, in the kinds its receiver handles.
struct WebSocketEvent {
    enum class Kind {
        Connected,          // headers
        Disconnected,       // reason, code
        Text,               // text
        Binary,             // data
        Pong,               // data
        Ping,               // data
        Error,              // error
        ViabilityChanged,   // flag
        ReconnectSuggested, // flag
        Cancelled,
    };

    Kind kind = Kind::Cancelled;
    QMap<QString, QString> headers;
    QString reason;
    quint16 code = 0;
    QString text;
    QByteArray data;
    std::optional<QString> error;
    bool flag = false;
};

// A websocket client on the main thread that hands its events to one receiver. Each loss of the
// connection reaches the receiver once: as Disconnected after a closing handshake, or as Error
// when the transport fails (a failed connection attempt included). Certificates are verified
// the standard way. Qt answers pings by itself and does not expose the handshake's response
// headers, so Ping events and Connected headers never come from here. A frame or message over
// maximumIncomingSize is refused: the connection ends with "too much data", and nothing of it
// reaches the receiver.
class WebSocketClient final : public QObject {
    Q_OBJECT

public:
    using Receiver = std::function<void(const WebSocketEvent &)>;

    static constexpr quint64 maximumIncomingSize = quint64(1024) * 1024;

    explicit WebSocketClient(QObject *parent = nullptr);
    ~WebSocketClient() override;

    void setReceiver(Receiver receiver) { m_receiver = std::move(receiver); }

    // Starts connecting; a handshake not done within the time-out ends in an Error event.
    void open(const QUrl &url, std::chrono::milliseconds timeout);
    // Sends a text frame when the socket is connected. `written` runs afterwards, queued on the
    // main thread, only for a frame that went out. Gives whether the frame went out.
    bool sendText(const QString &text, std::function<void()> written = {});
    // Ends the connection at once without a closing handshake. No event reaches the receiver
    // any more, not even for this drop.
    void drop();

    bool isConnected() const;
    QUrl url() const { return m_url; }

private:
    void deliver(const WebSocketEvent &event);
    void onDisconnected();
    void onError();
    void onTimeout();

    QWebSocket *m_socket = nullptr;
    Receiver m_receiver;
    QTimer m_connectTimer;
    QUrl m_url;
    bool m_wasConnected = false;
    bool m_lossReported = false;
    bool m_dropped = false;
};
