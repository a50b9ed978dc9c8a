#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>

#include <chrono>

// An HTTP service on loopback whose answer never ends: either as fast as the client takes it
// (an endless body), or one byte at a time with a pause between (a slow drip). It records how many
// body bytes went out and whether the client hung up, so a test can see a transfer cut short.
class FakeStreamingService final : public QObject {
    Q_OBJECT

public:
    enum class Mode { Endless, Drip };

    explicit FakeStreamingService(Mode mode, QObject *parent = nullptr);

    bool start();
    QUrl url(const QString &path) const;

    qint64 bodyBytesSent() const { return m_sent; }
    bool clientHungUp() const { return m_hungUp; }

    std::chrono::milliseconds dripPause{50};

private:
    void onConnection();
    void feed();

    Mode m_mode;
    // Before the server: its socket says it hung up while the server goes, and stops the timer.
    QTimer m_drip;
    QTcpServer m_server;
    QTcpSocket *m_socket = nullptr;
    qint64 m_sent = 0;
    bool m_hungUp = false;
};
