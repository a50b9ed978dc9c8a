/*
 * Wraps a QWebSocket owned by the client and turns its signals into WebSocketEvent values for the
 * one receiver. Three flags together make each loss reported once. m_wasConnected tells a closed
 * session from a failed attempt, m_lossReported lets only the first of disconnect, error or
 * time-out through, and m_dropped silences everything after drop(). The connect timer runs from
 * open() until the handshake finishes, fails or times out.
 */
#include "platform/WebSocketClient.h"

#include <QNetworkRequest>
#include <QWebSocket>

WebSocketClient::WebSocketClient(QObject *parent)
    : QObject(parent)
    , m_socket(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this)) {
    m_connectTimer.setSingleShot(true);
    connect(&m_connectTimer, &QTimer::timeout, this, &WebSocketClient::onTimeout);
    // Qt takes any size by default and holds a whole message before handing it over: a peer
    // could freeze the program and fill its memory with one frame.
    m_socket->setMaxAllowedIncomingFrameSize(maximumIncomingSize);
    m_socket->setMaxAllowedIncomingMessageSize(maximumIncomingSize);

    connect(m_socket, &QWebSocket::connected, this, [this] {
        m_connectTimer.stop();
        // From here on, a closing counts as Disconnected and the time-out does nothing.
        m_wasConnected = true;
        WebSocketEvent event;
        event.kind = WebSocketEvent::Kind::Connected;
        deliver(event);
    });
    connect(m_socket, &QWebSocket::disconnected, this, &WebSocketClient::onDisconnected);
    connect(m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            &WebSocketClient::onError);
    connect(m_socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
        WebSocketEvent event;
        event.kind = WebSocketEvent::Kind::Text;
        event.text = text;
        deliver(event);
    });
    connect(m_socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray &data) {
        WebSocketEvent event;
        event.kind = WebSocketEvent::Kind::Binary;
        event.data = data;
        deliver(event);
    });
    connect(m_socket, &QWebSocket::pong, this, [this](quint64, const QByteArray &payload) {
        WebSocketEvent event;
        event.kind = WebSocketEvent::Kind::Pong;
        event.data = payload;
        deliver(event);
    });
}

WebSocketClient::~WebSocketClient() {
    drop();
}

void WebSocketClient::open(const QUrl &url, std::chrono::milliseconds timeout) {
    m_url = url;
    QNetworkRequest request(url);
    m_connectTimer.start(timeout);
    m_socket->open(request);
}

bool WebSocketClient::sendText(const QString &text, std::function<void()> written) {
    if (!isConnected())
        return false;
    m_socket->sendTextMessage(text);
    if (written)
        QMetaObject::invokeMethod(this, std::move(written), Qt::QueuedConnection);
    return true;
}

void WebSocketClient::drop() {
    if (m_dropped)
        return;
    m_dropped = true;
    // Clearing the receiver also releases whatever its function captured.
    m_receiver = {};
    m_connectTimer.stop();
    // Signals first: aborting emits disconnected at once.
    m_socket->disconnect(this);
    m_socket->abort();
}

bool WebSocketClient::isConnected() const {
    return !m_dropped && m_socket->state() == QAbstractSocket::ConnectedState;
}

void WebSocketClient::deliver(const WebSocketEvent &event) {
    if (m_dropped || !m_receiver)
        return;
    // Copied, so the receiver may call setReceiver or drop from inside itself without destroying
    // the function that is running.
    const Receiver receiver = m_receiver;
    receiver(event);
}

void WebSocketClient::onDisconnected() {
    // A failed attempt is told by its error, which Qt emits after this.
    if (!m_wasConnected || m_lossReported)
        return;
    m_lossReported = true;
    WebSocketEvent event;
    event.kind = WebSocketEvent::Kind::Disconnected;
    event.reason = m_socket->closeReason();
    // closeCode is an enum of the standard close codes; the cast keeps its number.
    event.code = quint16(m_socket->closeCode());
    deliver(event);
}

void WebSocketClient::onError() {
    m_connectTimer.stop();
    if (m_lossReported)
        return;
    m_lossReported = true;
    WebSocketEvent event;
    event.kind = WebSocketEvent::Kind::Error;
    event.error = m_socket->errorString();
    deliver(event);
}

void WebSocketClient::onTimeout() {
    if (m_wasConnected || m_lossReported)
        return;
    // Marked before aborting, because the abort may emit error or disconnected, and this flag then
    // keeps them from reporting a second loss.
    m_lossReported = true;
    m_socket->abort();
    WebSocketEvent event;
    event.kind = WebSocketEvent::Kind::Error;
    event.error = QStringLiteral("The request timed out.");
    deliver(event);
}
