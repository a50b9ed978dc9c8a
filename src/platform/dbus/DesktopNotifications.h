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

    // The icon each notification carries: a theme name (by default the program's), or an image
    // file's absolute path.
    void setAppIcon(const QString &icon) { m_appIcon = icon; }
    const QString &appIcon() const { return m_appIcon; }
    // The theme name when the hicolor theme of the data folders holds that icon (the program is
    // installed), else the image file.
    static QString iconFor(const QString &themeName, const QString &file);

Q_SIGNALS:
    // After the service answered: the notification's id, or 0 when it could not be shown.
    void delivered(uint id);

private:
    QDBusConnection m_bus;
    QString m_appIcon = QStringLiteral("quillmore");
};
