#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

// Shows desktop notifications through org.freedesktop.Notifications on the given bus (the
// session bus in the program). Without a notification service nothing is shown and one log line
// says why; the call never waits for the service.
class DesktopNotifications final : public QObject {
    Q_OBJECT

public:
    explicit DesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus(),
                                  QObject *parent = nullptr);

    // A notification with the desktop's default sound.
    void notify(const QString &title, const QString &body);

Q_SIGNALS:
    // After the service answered: the notification's id, or 0 when it could not be shown.
    void delivered(uint id);

private:
    QDBusConnection m_bus;
};
