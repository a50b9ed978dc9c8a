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
// a StatusNotifierItem, its title the Ayatana label beside the icon and the tool tip; otherwise it
// falls back to a tray icon with the title as tool tip. Panels draw a broken or empty button for an
// item without icon, so the item always carries the program's icon, under the theme name `id` and
// as images, whatever image the program sets; the file behind the theme name is the program's
// icon from its resources.
//
// A click on the menu entry anchors like the last click the panel reported a position for.
class SystemStatusItem final : public StatusItem {
    Q_OBJECT

public:
    enum class Mode { Pending, StatusNotifier, Tray };
    Q_ENUM(Mode)

    static inline const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

    SystemStatusItem(QDBusConnection bus, const QString &id, QIcon icon, QString menuEntryLabel,
                     QObject *parent = nullptr);
    ~SystemStatusItem() override;

    Mode mode() const { return m_mode; }
    StatusNotifierItem *statusNotifierItem() const { return m_item; }
    // The menu the item shows itself when the panel asks for it.
    QMenu *contextMenu() const { return m_contextMenu.get(); }

Q_SIGNALS:
    void modeChanged(SystemStatusItem::Mode mode);

protected:
    void update() override;

private:
    void checkWatcher();
    void registerWithWatcher();
    void useTray();
    void setMode(Mode mode);
    QString writeIconFile() const;

    QDBusConnection m_bus;
    QIcon m_icon;
    QString m_menuEntryLabel;
    StatusNotifierItem *m_item = nullptr;
    DBusMenuExporter *m_menu = nullptr;
    QDBusServiceWatcher *m_watcher = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
    std::unique_ptr<QMenu> m_contextMenu;
    Mode m_mode = Mode::Pending;
};
