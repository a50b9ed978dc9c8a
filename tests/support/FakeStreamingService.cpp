/*
 * A raw TCP server on loopback that serves only the first connection. On that connection's first
 * data it writes response headers with no length. It then feeds a body that never ends, either
 * refilling on each bytesWritten or adding one byte per timer tick. A disconnect stops the feed
 * and sets the hung-up flag.
 */
#include "FakeStreamingService.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace {
constexpr qint64 chunkBytes = 64 * 1024;
} // namespace

FakeStreamingService::FakeStreamingService(Mode mode, QObject *parent)
    : QObject(parent)
    , m_mode(mode) {
    connect(&m_server, &QTcpServer::newConnection, this, &FakeStreamingService::onConnection);
    connect(&m_drip, &QTimer::timeout, this, &FakeStreamingService::feed);
}

bool FakeStreamingService::start() {
    return m_server.listen(QHostAddress::LocalHost);
}

QUrl FakeStreamingService::url(const QString &path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

void FakeStreamingService::onConnection() {
    QTcpSocket *socket = m_server.nextPendingConnection();
    if (!socket)
        return;
    // Only the first connection is served; later ones are deleted.
    if (m_socket) {
        socket->deleteLater();
        return;
    }
    m_socket = socket;
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        m_hungUp = true;
        m_drip.stop();
    });
    connect(socket, &QTcpSocket::readyRead, this, [this] {
        // The request is not looked at: any request gets the answer, once.
        if (m_socket->property("answered").toBool()) {
            m_socket->readAll();
            return;
        }
        m_socket->readAll();
        m_socket->setProperty("answered", true);
        // No length: the body ends only when the connection does.
        m_socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n");
        if (m_mode == Mode::Drip) {
            m_drip.start(dripPause);
            return;
        }
        // In endless mode each write that drains triggers the next chunk.
        connect(m_socket, &QTcpSocket::bytesWritten, this, &FakeStreamingService::feed);
        feed();
    });
}

void FakeStreamingService::feed() {
    // Timer ticks or write signals after a hang-up send nothing.
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (m_mode == Mode::Drip) {
        m_socket->write("x", 1);
        ++m_sent;
        return;
    }
    // Keep a little ahead of the client, never far.
    if (m_socket->bytesToWrite() > chunkBytes)
        return;
    // Queues at most about two chunks (128 KiB). m_sent counts bytes handed to the socket, not
    // bytes the client received.
    m_socket->write(QByteArray(chunkBytes, 'x'));
    m_sent += chunkBytes;
}
