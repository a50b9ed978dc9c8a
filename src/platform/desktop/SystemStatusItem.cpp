/*
 * Shows the status item either as a D-Bus StatusNotifierItem or as a tray icon. The constructor
 * builds the notifier item, its exported menu and a local context menu, and routes every
 * activation into click. It then asks the bus whether the watcher service has an owner. If it
 * does, registerWithWatcher exports the objects and registers them; with no bus, no owner or any
 * failure, useTray takes over. A service watcher repeats this choice each time the watcher service
 * comes or goes. setMode records the result and emits modeChanged only when the mode changes, and
 * update pushes the title to whichever outputs exist.
 */
#include "platform/desktop/SystemStatusItem.h"

#include "platform/dbus/DBusMenuExporter.h"
#include "platform/dbus/StatusNotifierItem.h"
#include "platform/desktop/NamedImages.h"
#include "platform/desktop/PlainText.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSystemTrayIcon>

#include <utility>

SystemStatusItem::SystemStatusItem(QDBusConnection bus, const QString &id, QIcon icon,
                                   QString menuEntryLabel, QObject *parent)
    : StatusItem(parent)
    , m_bus(std::move(bus))
    , m_icon(std::move(icon))
    , m_menuEntryLabel(std::move(menuEntryLabel))
    , m_contextMenu(std::make_unique<QMenu>()) {
    m_item = new StatusNotifierItem(id, QStringLiteral("Quillmore"), this);
    // writeIconFile must run after m_item exists because the file is named after the item's id.
    m_item->setIcon(id, m_icon, writeIconFile());
    m_menu = new DBusMenuExporter(m_menuEntryLabel, this);
    const auto clickAt = [this](const QPoint &position) {
        // A null position becomes a null rect, so click keeps the last known bounds; a real
        // position becomes a 1×1 rect. A click reported at (0,0) counts as no position, since
        // QPoint::isNull is true there.
        click(position.isNull() ? QRect() : QRect(position, QSize(1, 1)));
    };
    connect(m_item, &StatusNotifierItem::activateRequested, this, clickAt);
    connect(m_item, &StatusNotifierItem::secondaryActivateRequested, this, clickAt);
    connect(m_item, &StatusNotifierItem::contextMenuRequested, this,
            [this](const QPoint &position) { m_contextMenu->popup(position); });
    // Menu entries carry no position, so the popup anchors where the panel last reported a click.
    connect(m_menu, &DBusMenuExporter::triggered, this, [this] { click(QRect()); });
    m_contextMenu->addAction(m_menuEntryLabel, this, [this] { click(QRect()); });
    // Sets the label and tool tip before the item is exported or the tray exists.
    update();

    // Without a session bus no watcher can ever appear, so the tray is used at once and no service
    // watcher is created.
    if (!m_bus.isConnected()) {
        useTray();
        return;
    }
    // An owner that appears triggers registration, and an owner that leaves triggers the fallback.
    // Both can happen many times over the item's life.
    m_watcher = new QDBusServiceWatcher(watcherService, m_bus,
                                        QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) {
                if (newOwner.isEmpty())
                    useTray();
                else
                    registerWithWatcher();
            });
    // The service watcher reports only later changes, so the current owner is asked for once here.
    checkWatcher();
}

SystemStatusItem::~SystemStatusItem() = default;

void SystemStatusItem::checkWatcher() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    call << watcherService;
    // The pending-call watcher is parented to this item and deleted once its reply has been
    // handled.
    auto *pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *finished) {
                const QDBusPendingReply<bool> reply = *finished;
                finished->deleteLater();
                // A failed call counts the same as no owner.
                if (reply.isValid() && reply.value())
                    registerWithWatcher();
                else
                    useTray();
            });
}

void SystemStatusItem::registerWithWatcher() {
    // The menu is exported only after the item's export succeeds; either failure falls back to the
    // tray.
    if (!m_item->exportOn(m_bus) || !m_menu->exportOn(m_bus, StatusNotifierItem::menuPath)) {
        useTray();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        watcherService, QStringLiteral("/StatusNotifierWatcher"), watcherService,
        QStringLiteral("RegisterStatusNotifierItem"));
    call << m_item->serviceName();
    auto *pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *finished) {
                const bool ok = !finished->isError();
                finished->deleteLater();
                // On success the tray, if one was shown earlier, is hidden by setMode.
                if (ok) {
                    // Registered again: the panel may place the item anew.
                    forgetBounds();
                    setMode(Mode::StatusNotifier);
                } else
                    useTray();
            });
}

void SystemStatusItem::useTray() {
    // The tray icon is created only once and reused by every later fallback. The context menu
    // stays owned by m_contextMenu; the tray only shows it.
    if (!m_tray) {
        m_tray = new QSystemTrayIcon(m_icon, this);
        m_tray->setContextMenu(m_contextMenu.get());
        connect(m_tray, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    // Only a primary click acts; the context menu opens through the tray itself.
                    if (reason == QSystemTrayIcon::Trigger)
                        click(m_tray->geometry());
                });
    }
    setMode(Mode::Tray);
    // update runs again because the earlier calls skipped the tray tool tip while m_tray was null.
    update();
    m_tray->show();
}

void SystemStatusItem::setMode(Mode mode) {
    // The tray is hidden before the equality check, so switching to StatusNotifier always hides a
    // tray that is shown.
    if (mode == Mode::StatusNotifier && m_tray)
        m_tray->hide();
    if (m_mode == mode)
        return;
    m_mode = mode;
    Q_EMIT modeChanged(mode);
}

// Returns the folder holding the icon file, or an empty string when there is no icon data or the
// folder or file cannot be written.
QString SystemStatusItem::writeIconFile() const {
    // Panels look the icon's name up in the theme; a program run without installing has none
    // there, so the name also resolves to a file of ours. It is written only when missing or
    // different: encoding it at every start would load every image-format plugin.
    const QByteArray png = NamedImages::applicationIconPng();
    QString folder =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/icons");
    if (png.isEmpty() || !QDir().mkpath(folder))
        return {};
    const QString path = folder + QLatin1Char('/') + m_item->id() + QStringLiteral(".png");
    QFile existing(path);
    // Comparing sizes first avoids reading a file that cannot match.
    if (existing.open(QIODevice::ReadOnly) && existing.size() == png.size() &&
        existing.readAll() == png)
        return folder;
    existing.close();
    // QSaveFile writes to a temporary file and replaces the old one only on commit, so a failed
    // write leaves the previous file intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit())
        return {};
    return folder;
}

void SystemStatusItem::update() {
    // Label and tool tip are set only when the title changed; the accessible description is passed
    // on every call.
    if (m_item->label() != title()) {
        m_item->setLabel(title());
        // A tool tip may be read as markup by the panel: the title is text.
        m_item->setToolTipTitle(title().toHtmlEscaped());
    }
    m_item->setAccessibleDescription(accessibleDescription());
    if (m_tray)
        m_tray->setToolTip(PlainText::toolTip(title()));
}
