#pragma once

#include "app/AppReview.h"
#include "app/ShareActions.h"
#include "market/DataCenter.h"
#include "market/PriceSources.h"
#include "platform/Cancellable.h"
#include "platform/Clock.h"
#include "platform/dbus/DesktopNotifications.h"
#include "platform/dbus/SleepWatcher.h"
#include "platform/desktop/GlobalMouseMonitor.h"
#include "platform/desktop/GlobalShortcuts.h"
#include "platform/desktop/ImageLoader.h"
#include "platform/desktop/LoginItem.h"
#include "platform/desktop/StatusItem.h"
#include "platform/desktop/UsageReporting.h"
#include "settings/CloudUserDefaults.h"
#include "settings_panes/PaneSources.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class CoinDetailWindow;
class EventMonitor;
class PopoverWindow;
class SettingsWindowController;
class TickerSettings;
class UrlOpener;
class QWidget;

// The application object of the panel program: runs the start-up sequence, owns the status item,
// the popup and its event monitor, keeps the status item's title current and answers the button,
// the shortcuts, the mouse monitor and wake notifications.
class AppDelegate final : public QObject {
    Q_OBJECT

public:
    // What the delegate reaches outside itself, every one required: the program's composition
    // root gives the real ones, tests give fakes. The objects behind the plain pointers outlive
    // the delegate.
    struct Services {
        DataCenter *dataCenter = nullptr;
        TickerSettings *tickerSettings = nullptr;
        UrlOpener *urlOpener = nullptr;
        // The prices of the title and of every view the delegate makes.
        std::unique_ptr<PriceSources> priceSources;
        std::unique_ptr<StatusItem> statusItem;
        std::unique_ptr<GlobalMouseMonitor> mouseMonitor;
        std::unique_ptr<GlobalShortcuts> shortcuts;
        std::unique_ptr<LoginItem> loginItem;
        std::unique_ptr<UsageReporting> usageReporting;
        std::unique_ptr<SleepWatcher> sleepWatcher;
        // The title's width.
        std::function<double(const QString &)> measureTitle;
        AppReview::Environment review;
        // The settings mirror to the synced file, started by the start-up.
        std::unique_ptr<CloudUserDefaults> cloudDefaults;
        // Optional: the popup's logos, and the notification of a copied link.
        std::unique_ptr<ImageLoader> images;
        std::unique_ptr<DesktopNotifications> notifications;
        // What the settings panes read beyond the services above (the settings object, the link
        // opener and the shortcut service are taken from those).
        PaneSources settingsPanes;
        // The time source of the click rules: the status item's last click position and the
        // click that closed the popup.
        const Clock *clock = Clock::system();
    };

    // How long after a press outside closed the popup an activation of the status item is still
    // that press's click: panels that act on the release activate the item after it.
    static constexpr std::chrono::milliseconds sameClickInterval{400};

    explicit AppDelegate(Services services, QObject *parent = nullptr);
    ~AppDelegate() override;

    // The start-up sequence; runs once.
    void applicationDidFinishLaunching();

    // Status-bar title.
    void updateStatusBar(const CoinMap &coins);
    void refreshStatusBar();
    void showNetworkDown(bool available);
    void applyStatusTitle(const QString &title, bool reShowPopover, double width);
    void setStatusTitle(const QString &title, double width);

    // Popup.
    void setupPopover();
    void togglePopover();
    void showPopover();
    void closePopover();
    void closeOnOutsideClick(const std::optional<MonitoredEvent> &event);
    // The status item's click: toggles the popup, unless it is the click whose press closed it.
    void statusItemClicked();

    // Shortcut actions and notifications.
    void jumpToPreferredExchange();
    void onTogglePopoverHotKey();
    void onWakeFromSleep();
    void startUsageReporting();

    StatusItem *statusBarItem() const { return m_services.statusItem.get(); }
    PopoverWindow *popover() const { return m_popover.get(); }
    EventMonitor *eventMonitor() const { return m_eventMonitor.get(); }
    DataCenter *dataCenter() const { return m_services.dataCenter; }
    GlobalShortcuts *shortcuts() const { return m_services.shortcuts.get(); }
    const PriceSources &priceSources() const { return *m_services.priceSources; }

    // The settings window with its panes, built on first use and kept for the process.
    SettingsWindowController *settingsWindowController();
    // The coin-detail window, made on the first "About".
    CoinDetailWindow *coinDetailWindow();

private:
    // Declared first, so destroyed last: everything below may refer to the services.
    Services m_services;
    std::unique_ptr<PopoverWindow> m_popover;
    std::unique_ptr<EventMonitor> m_eventMonitor;
    std::unique_ptr<SettingsWindowController> m_settingsWindowController;
    std::unique_ptr<CoinDetailWindow> m_coinDetailWindow;
    ShareActions m_shareActions;
    Cancellable m_statusbarPrice;
    Cancellable m_statusbarSettings;
    Cancellable m_networkCancellable;
    Cancellable m_loginCancellable;
    bool m_launched = false;
    // Where the popup last opened: against the item's bounds, or else beside the pointer.
    std::optional<QRect> m_boundsAnchor;
    QPoint m_pointerAnchor;
    // When a press outside the popup last closed it.
    std::optional<Clock::TimePoint> m_closedOnPress;
};
