/*
 * Reads properties with an asynchronous Properties.Get call while the event loop keeps running,
 * and applies that to this process's status item.
 */
#include "DBusProperty.h"

#include "platform/dbus/StatusNotifierItem.h"

#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QTest>

QVariant readDBusProperty(const QDBusConnection &connection, const QString &service,
                          const QString &path, const QString &interface, const QString &name,
                          int timeoutMs) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    message << interface << name;
    const QDBusPendingCall call = connection.asyncCall(message);
    // qWaitFor keeps processing events, so an object exported by this same process can answer; a
    // time-out gives an invalid QVariant.
    if (!QTest::qWaitFor([&] { return call.isFinished(); }, timeoutMs))
        return {};
    const QDBusPendingReply<QDBusVariant> reply = call;
    // An error reply also yields an invalid QVariant.
    return reply.isValid() ? reply.value().variant() : QVariant();
}

QVariant readStatusItemProperty(const QDBusConnection &connection, const QString &name) {
    return readDBusProperty(connection, StatusNotifierItem::serviceNameForThisProcess(),
                            statusItemPath, statusItemInterface, name);
}
