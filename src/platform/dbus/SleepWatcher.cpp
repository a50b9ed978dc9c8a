/*
 * Turns logind's PrepareForSleep signal into wokeUp, emitted only when the signal's argument is
 * false, that is after resuming. Without a connected bus no proxy is made and nothing is ever
 * emitted.
 */
#include "platform/dbus/SleepWatcher.h"

#include "login1managerproxy.h"

SleepWatcher::SleepWatcher(const QDBusConnection &bus, QObject *parent)
    : QObject(parent) {
    if (!bus.isConnected())
        return;
    m_proxy = new Login1ManagerProxy(QStringLiteral("org.freedesktop.login1"),
                                     QStringLiteral("/org/freedesktop/login1"), bus, this);
    connect(m_proxy, &Login1ManagerProxy::PrepareForSleep, this, [this](bool start) {
        if (!start)
            Q_EMIT wokeUp();
    });
}

SleepWatcher::~SleepWatcher() = default;
