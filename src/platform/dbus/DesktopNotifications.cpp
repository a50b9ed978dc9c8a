/*
 * Sends desktop notifications as asynchronous Notify calls to the freedesktop notification service
 * on the bus given at construction, and reports each outcome through delivered. The reported value
 * is the id the service returned, or 0 when the bus is not connected or the call fails. Each
 * notify call gets its own pending-call watcher, parented to this object, which lives until the
 * reply arrives. iconFor chooses the icon string that setAppIcon should receive, depending on
 * whether the program's icon is installed in the hicolor theme.
 */
#include "platform/dbus/DesktopNotifications.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStandardPaths>
#include <QStringList>
#include <QVariantMap>

namespace {
// Bus name, object path and interface of the freedesktop notification service that Notify is sent
// to.
const QString notificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString notificationsInterface = QStringLiteral("org.freedesktop.Notifications");
// The sound theme's name for a plain message: the desktop's usual notification sound.
const QString defaultSound = QStringLiteral("message-new-instant");
} // namespace

// Looks in every generic data folder for either the scalable SVG or the 48x48 PNG. For example,
// with themeName "quillmore", finding neither icons/hicolor/scalable/apps/quillmore.svg nor
// icons/hicolor/48x48/apps/quillmore.png returns file.
QString DesktopNotifications::iconFor(const QString &themeName, const QString &file) {
    const QString scalable = QStringLiteral("icons/hicolor/scalable/apps/%1.svg").arg(themeName);
    const QString sized = QStringLiteral("icons/hicolor/48x48/apps/%1.png").arg(themeName);
    const bool installed =
        !QStandardPaths::locate(QStandardPaths::GenericDataLocation, scalable).isEmpty() ||
        !QStandardPaths::locate(QStandardPaths::GenericDataLocation, sized).isEmpty();
    // An empty file falls back to the theme name even when the icon is not installed.
    return installed || file.isEmpty() ? themeName : file;
}

DesktopNotifications::DesktopNotifications(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus)) {}

void DesktopNotifications::notify(const QString &title, const QString &body) {
    // On this path delivered(0) is emitted inside notify itself, before it returns, not later from
    // the event loop.
    if (!m_bus.isConnected()) {
        Log::plain(QStringLiteral("Notification not shown: no session bus"));
        Q_EMIT delivered(0);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        notificationsService, notificationsPath, notificationsInterface, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("sound-name"), defaultSound}};
    // The arguments follow the spec's order: application name, replaces id 0 (a new notification),
    // icon, summary, body, no actions, hints, and expire timeout -1 (the server's default).
    call << QCoreApplication::applicationName() << uint(0) << m_appIcon << title << body
         << QStringList() << hints << int(-1);
    // asyncCall does not block. The watcher is a child of this object, so pending watchers go away
    // with it.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *finished) {
                // deleteLater, not delete, because the watcher is still emitting the signal being
                // handled.
                finished->deleteLater();
                // The service answers Notify with the new notification's id as a uint.
                const QDBusPendingReply<uint> reply = *finished;
                if (reply.isError()) {
                    Log::plain(QStringLiteral("Notification not shown: ") +
                               Log::excerpt(reply.error().message()));
                    Q_EMIT delivered(0);
                    return;
                }
                Q_EMIT delivered(reply.value());
            });
}
