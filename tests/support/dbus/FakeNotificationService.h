/*
 * Declares the notification server's D-Bus side. Its scriptable slots are exported under the
 * interface named in the class info, each Notify call is stored as a Notification, and notified()
 * lets a test wait for the next one.
 */
#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A desktop notification service on its own connection to the (session) bus: owns
// org.freedesktop.Notifications and keeps every notification it is asked to show.
class FakeNotificationService final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // The parts of one call that are kept; the id, actions and time-out are not stored.
    struct Notification {
        QString appName;
        QString summary;
        QString body;
        QVariantMap hints;
        QString appIcon;
    };

    explicit FakeNotificationService(QObject *parent = nullptr);
    ~FakeNotificationService() override;

    bool start();
    const QList<Notification> &notifications() const { return m_notifications; }

public Q_SLOTS:
    // Q_SCRIPTABLE marks what ExportScriptableSlots exports; parameter names follow the D-Bus
    // method's arguments.
    Q_SCRIPTABLE uint Notify(const QString &app_name, uint replaces_id, const QString &app_icon,
                             const QString &summary, const QString &body,
                             const QStringList &actions, const QVariantMap &hints,
                             int expire_timeout);
    Q_SCRIPTABLE QStringList GetCapabilities();

Q_SIGNALS:
    // Emitted after the call has been appended, so notifications() already includes it.
    void notified();

private:
    QDBusConnection m_connection;
    QList<Notification> m_notifications;
    bool m_started = false;
};
