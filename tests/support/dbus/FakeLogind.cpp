/*
 * Owns org.freedesktop.login1 on a separate named session-bus connection and sends PrepareForSleep
 * from it; the name is held only after start() succeeds.
 */
#include "FakeLogind.h"

#include <QDBusMessage>

FakeLogind::FakeLogind(QObject *parent)
    : QObject(parent)
    , m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                 QStringLiteral("fake-logind"))) {}

FakeLogind::~FakeLogind() {
    // Releases the name only if start() took it; the named connection is dropped in every case.
    if (m_started)
        m_connection.unregisterService(QStringLiteral("org.freedesktop.login1"));
    QDBusConnection::disconnectFromBus(m_connection.name());
}

bool FakeLogind::start() {
    m_started = m_connection.isConnected() &&
                m_connection.registerService(QStringLiteral("org.freedesktop.login1"));
    return m_started;
}

void FakeLogind::prepareForSleep(bool start) {
    // Sent from this connection, which owns the login1 name once start() has succeeded.
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
        QStringLiteral("PrepareForSleep"));
    signal << start;
    m_connection.send(signal);
}
