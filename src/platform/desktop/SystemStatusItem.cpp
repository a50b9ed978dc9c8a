#include "platform/desktop/SystemStatusItem.h"

#include "platform/dbus/DBusMenuExporter.h"
#include "platform/dbus/StatusNotifierItem.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QMenu>
#include <QSystemTrayIcon>

SystemStatusItem::SystemStatusItem(const QDBusConnection &bus, const QString &id,
                                   const QIcon &placeholderIcon, const QString &menuEntryLabel,
                                   QObject *parent)
    : StatusItem(parent)
    , m_bus(bus)
    , m_placeholder(placeholderIcon)
    , m_menuEntryLabel(menuEntryLabel) {
    m_item = new StatusNotifierItem(id, QStringLiteral("Quillmore"), this);
    m_menu = new DBusMenuExporter(menuEntryLabel, this);
    connect(m_item, &StatusNotifierItem::activateRequested, this, [this](const QPoint &position) {
        click(position.isNull() ? QRect() : QRect(position, QSize(1, 1)));
    });
    connect(m_menu, &DBusMenuExporter::triggered, this, [this] { click(QRect()); });
    update();

    if (!m_bus.isConnected()) {
        useTray();
        return;
    }
    m_watcher = new QDBusServiceWatcher(watcherService, m_bus,
                                        QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) {
                if (newOwner.isEmpty())
                    useTray();
                else
                    registerWithWatcher();
            });
    checkWatcher();
}

SystemStatusItem::~SystemStatusItem() = default;

void SystemStatusItem::checkWatcher() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    call << watcherService;
    auto *pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *finished) {
                const QDBusPendingReply<bool> reply = *finished;
                finished->deleteLater();
                if (reply.isValid() && reply.value())
                    registerWithWatcher();
                else
                    useTray();
            });
}

void SystemStatusItem::registerWithWatcher() {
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
                if (ok)
                    setMode(Mode::StatusNotifier);
                else
                    useTray();
            });
}

void SystemStatusItem::useTray() {
    if (!m_tray) {
        m_tray = new QSystemTrayIcon(this);
        // A menu without a parent window: owned here (the tray icon only refers to it).
        m_trayMenu = std::make_unique<QMenu>();
        m_trayMenu->addAction(m_menuEntryLabel, this, [this] { click(QRect()); });
        m_tray->setContextMenu(m_trayMenu.get());
        connect(m_tray, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger)
                        click(m_tray->geometry());
                });
    }
    setMode(Mode::Tray);
    update();
    m_tray->show();
}

void SystemStatusItem::setMode(Mode mode) {
    if (mode == Mode::StatusNotifier && m_tray)
        m_tray->hide();
    if (m_mode == mode)
        return;
    m_mode = mode;
    Q_EMIT modeChanged(mode);
}

QIcon SystemStatusItem::shownIcon() const {
    if (image())
        return *image();
    // An item without icon and title vanishes from panels that hide empty items.
    return title().isEmpty() ? m_placeholder : QIcon();
}

void SystemStatusItem::update() {
    const QIcon icon = shownIcon();
    if (icon.cacheKey() != m_shownIconKey) {
        m_shownIconKey = icon.cacheKey();
        m_item->setIcon(icon);
    }
    if (m_item->label() != title()) {
        m_item->setLabel(title());
        m_item->setToolTipDescription(title());
    }
    if (m_tray) {
        m_tray->setIcon(image() ? *image() : m_placeholder);
        m_tray->setToolTip(title());
    }
}
