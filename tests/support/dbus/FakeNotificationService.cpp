/*
 * Runs a notification server on its own named session-bus connection. start() exports this
 * object's scriptable slots and then takes the service name. Each Notify call is recorded and
 * announced through notified().
 */
#include "FakeNotificationService.h"

namespace {
const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

FakeNotificationService::FakeNotificationService(QObject *parent)
    : QObject(parent)
    , m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                 QStringLiteral("fake-notifications"))) {}

FakeNotificationService::~FakeNotificationService() {
    // Unregistering happens only when start() fully succeeded.
    if (m_started) {
        m_connection.unregisterObject(objectPath);
        m_connection.unregisterService(serviceName);
    }
    QDBusConnection::disconnectFromBus(m_connection.name());
}

bool FakeNotificationService::start() {
    // The && chain stops at the first failure, so the service name is taken only after the object
    // is exported.
    m_started =
        m_connection.isConnected() &&
        m_connection.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots) &&
        m_connection.registerService(serviceName);
    return m_started;
}

uint FakeNotificationService::Notify(const QString &app_name, uint replaces_id,
                                     const QString &app_icon, const QString &summary,
                                     const QString &body, const QStringList &actions,
                                     const QVariantMap &hints, int expire_timeout) {
    Q_UNUSED(replaces_id)
    Q_UNUSED(actions)
    Q_UNUSED(expire_timeout)
    m_notifications.append({app_name, summary, body, hints, app_icon});
    Q_EMIT notified();
    // The id is the list's new size, so ids run 1, 2, 3 in call order.
    return uint(m_notifications.size());
}

QStringList FakeNotificationService::GetCapabilities() {
    // Advertises only body text and sound.
    return {QStringLiteral("body"), QStringLiteral("sound")};
}
