#pragma once

#include "platform/desktop/StatusItem.h"

#include <QDBusConnection>
#include <QIcon>
#include <QPointer>

#include <memory>

class DBusMenuExporter;
class QDBusServiceWatcher;
class QMenu;
class QSystemTrayIcon;
class StatusNotifierItem;

// The status item in a real panel. While a StatusNotifierWatcher is on the session bus the item is
// a StatusNotifierItem, its title the Ayatana label; otherwise it falls back to a tray icon with
// the title as tool tip. The panel needs something to show: while the title is empty and no image
// is set, the placeholder icon shows.
class SystemStatusItem final : public StatusItem {
    Q_OBJECT

public:
    enum class Mode { Pending, StatusNotifier, Tray };
    Q_ENUM(Mode)

    static inline const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

    SystemStatusItem(const QDBusConnection &bus, const QString &id, const QIcon &placeholderIcon,
                     const QString &menuEntryLabel, QObject *parent = nullptr);
    ~SystemStatusItem() override;

    Mode mode() const { return m_mode; }
    StatusNotifierItem *statusNotifierItem() const { return m_item; }

Q_SIGNALS:
    void modeChanged(SystemStatusItem::Mode mode);

protected:
    void update() override;

private:
    void checkWatcher();
    void registerWithWatcher();
    void useTray();
    void setMode(Mode mode);
    QIcon shownIcon() const;

    QDBusConnection m_bus;
    QIcon m_placeholder;
    QString m_menuEntryLabel;
    StatusNotifierItem *m_item = nullptr;
    DBusMenuExporter *m_menu = nullptr;
    QDBusServiceWatcher *m_watcher = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
    std::unique_ptr<QMenu> m_trayMenu;
    Mode m_mode = Mode::Pending;
    qint64 m_shownIconKey = -1;
};
