#pragma once

#include "app/AppReview.h"
#include "market/DataCenter.h"
#include "platform/Cancellable.h"
#include "platform/dbus/SleepWatcher.h"
#include "platform/desktop/GlobalMouseMonitor.h"
#include "platform/desktop/GlobalShortcuts.h"
#include "platform/desktop/LoginItem.h"
#include "platform/desktop/StatusItem.h"
#include "platform/desktop/UsageReporting.h"
#include "settings_panes/PaneSources.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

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
    // What the delegate reaches outside itself; tests give fakes.
    struct Services {
        // Nothing: the shared data center, made when the popup is set up.
        DataCenter *dataCenter = nullptr;
        std::unique_ptr<StatusItem> statusItem;
        std::unique_ptr<GlobalMouseMonitor> mouseMonitor;
        std::unique_ptr<GlobalShortcuts> shortcuts;
        std::unique_ptr<LoginItem> loginItem;
        std::unique_ptr<UsageReporting> usageReporting;
        std::unique_ptr<SleepWatcher> sleepWatcher;
        // Nothing: the title's width in the system font.
        std::function<double(const QString &)> measureTitle;
        AppReview::Environment review = AppReview::defaultEnvironment();
        // Nothing: the shared settings object and link opener.
        TickerSettings *tickerSettings = nullptr;
        UrlOpener *urlOpener = nullptr;
        // What the settings panes read; the settings object, the link opener and the shortcut
        // recorders are filled in from the members above when left empty.
        PaneSources settingsPanes;
    };

    static Services defaultServices();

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

    // Shortcut actions and notifications.
    void jumpToPreferredExchange();
    void onTogglePopoverHotKey();
    void onWakeFromSleep();
    void startUsageReporting();

    StatusItem *statusBarItem() const { return m_statusBarItem.get(); }
    PopoverWindow *popover() const { return m_popover.get(); }
    EventMonitor *eventMonitor() const { return m_eventMonitor.get(); }
    DataCenter *dataCenter() const { return m_dataCenter; }
    GlobalShortcuts *shortcuts() const { return m_shortcuts.get(); }

    // The settings window with its panes, built on first use and kept for the process.
    SettingsWindowController *settingsWindowController();

private:
    std::unique_ptr<StatusItem> m_statusBarItem;
    std::unique_ptr<PopoverWindow> m_popover;
    std::unique_ptr<EventMonitor> m_eventMonitor;
    Cancellable m_statusbarPrice;
    Cancellable m_statusbarSettings;
    Cancellable m_networkCancellable;
    Cancellable m_loginCancellable;
    std::unique_ptr<SettingsWindowController> m_settingsWindowController;

    DataCenter *m_dataCenter;
    std::unique_ptr<GlobalMouseMonitor> m_mouseMonitor;
    std::unique_ptr<GlobalShortcuts> m_shortcuts;
    std::unique_ptr<LoginItem> m_loginItem;
    std::unique_ptr<UsageReporting> m_usageReporting;
    std::unique_ptr<SleepWatcher> m_sleepWatcher;
    std::function<double(const QString &)> m_measureTitle;
    AppReview::Environment m_review;
    TickerSettings *m_tickerSettings;
    UrlOpener *m_urlOpener;
    PaneSources m_settingsPanes;
    bool m_launched = false;
};
