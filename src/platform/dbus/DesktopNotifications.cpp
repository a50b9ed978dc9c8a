#include "platform/dbus/DesktopNotifications.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace {
const QString notificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString notificationsInterface = QStringLiteral("org.freedesktop.Notifications");
// The sound theme's name for a plain message: the desktop's usual notification sound.
const QString defaultSound = QStringLiteral("message-new-instant");
} // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus)) {}

void DesktopNotifications::notify(const QString &title, const QString &body) {
    if (!m_bus.isConnected()) {
        Log::plain(QStringLiteral("Notification not shown: no session bus"));
        Q_EMIT delivered(0);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        notificationsService, notificationsPath, notificationsInterface, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("sound-name"), defaultSound}};
    call << QCoreApplication::applicationName() << uint(0) << QStringLiteral("quillmore") << title
         << body << QStringList() << hints << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                const QDBusPendingReply<uint> reply = *finished;
                if (reply.isError()) {
                    Log::plain(QStringLiteral("Notification not shown: ") +
                               reply.error().message());
                    Q_EMIT delivered(0);
                    return;
                }
                Q_EMIT delivered(reply.value());
            });
}
