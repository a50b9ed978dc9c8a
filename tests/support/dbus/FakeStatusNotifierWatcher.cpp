/*
 * Exports this object, with its scriptable members and properties, at /StatusNotifierWatcher on a
 * connection named by the caller, and owns the watcher service name. Each item registration is
 * recorded together with the caller's unique name, and start() and stop() can be paired
 * repeatedly.
 */
#include "FakeStatusNotifierWatcher.h"

#include <QDBusConnectionInterface>

FakeStatusNotifierWatcher::FakeStatusNotifierWatcher(const QString &connectionName, QObject *parent)
    : QObject(parent)
    , m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)) {}

FakeStatusNotifierWatcher::~FakeStatusNotifierWatcher() {
    stop();
    QDBusConnection::disconnectFromBus(m_connection.name());
}

bool FakeStatusNotifierWatcher::start() {
    // A second start() returns true at once.
    if (m_started)
        return true;
    if (!m_connection.isConnected())
        return false;
    if (!m_connection.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                                     QDBusConnection::ExportScriptableContents |
                                         QDBusConnection::ExportAllProperties))
        return false;
    // When the name cannot be taken, the exported object is withdrawn, so a later start() begins
    // from nothing.
    if (!m_connection.registerService(serviceName)) {
        m_connection.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
        return false;
    }
    m_started = true;
    return true;
}

void FakeStatusNotifierWatcher::stop() {
    if (!m_started)
        return;
    m_connection.unregisterService(serviceName);
    m_connection.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    m_started = false;
}

void FakeStatusNotifierWatcher::RegisterStatusNotifierItem(const QString &service) {
    // When a test calls the slot directly rather than over D-Bus, the sender is empty.
    const QString sender = calledFromDBus() ? message().service() : QString();
    m_items.append(service);
    Q_EMIT StatusNotifierItemRegistered(service);
    // Emitted after the D-Bus signal, with the caller's unique name added.
    Q_EMIT itemRegistered(service, sender);
}

void FakeStatusNotifierWatcher::RegisterStatusNotifierHost(const QString &) {
    Q_EMIT StatusNotifierHostRegistered();
}
