#include "app/AppDelegate.h"

#include "app/Bundle.h"
#include "app/EventMonitor.h"
#include "app/PopoverViewController.h"
#include "app/StatusBarTitle.h"
#include "feeds/ExchangeRate.h"
#include "market/MarketLists.h"
#include "platform/Log.h"
#include "platform/SettingsKey.h"
#include "platform/dbus/SleepWatcher.h"
#include "platform/desktop/ActivationMouseMonitor.h"
#include "platform/desktop/GlobalShortcuts.h"
#include "platform/desktop/LoginItem.h"
#include "platform/desktop/NamedImages.h"
#include "platform/desktop/PopoverWindow.h"
#include "platform/desktop/ShortcutRecorder.h"
#include "platform/desktop/SystemStatusItem.h"
#include "platform/desktop/TextMeasure.h"
#include "platform/desktop/UsageReporting.h"
#include "platform/xcb/XcbShortcutBackend.h"
#include "settings/SettingsKeys.h"
#include "settings/TickerSettings.h"
#include "settings_panes/PreferencePanes.h"
#include "settings_panes/SettingsWindowController.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QGuiApplication>

namespace {

// The reporting service's application secret: a setting, empty unless the user gives one.
const SettingsKey<QString> &usageReportingSecret() {
    static const SettingsKey<QString> key(QStringLiteral("usage_reporting_secret"), QString());
    return key;
}

} // namespace

AppDelegate::Services AppDelegate::defaultServices() {
    Services services;
    services.statusItem = std::make_unique<SystemStatusItem>(
        QDBusConnection::sessionBus(), QStringLiteral("quillmore"), NamedImages::applicationIcon(),
        QCoreApplication::translate("AppDelegate", "Open Quillmore"));
    services.mouseMonitor = std::make_unique<ActivationMouseMonitor>();
    std::unique_ptr<ShortcutBackend> backend;
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        backend = std::make_unique<XcbShortcutBackend>();
    else
        backend = std::make_unique<NoShortcutBackend>();
    services.shortcuts =
        std::make_unique<GlobalShortcuts>(DefaultsStore::standard(), std::move(backend));
    services.loginItem = std::make_unique<LoginItem>();
    services.usageReporting = std::make_unique<LocalUsageReporting>();
    services.sleepWatcher = std::make_unique<SleepWatcher>(QDBusConnection::systemBus());
    PaneSources &panes = services.settingsPanes;
    panes.store = DefaultsStore::standard();
    panes.rates = [] { return exchangeRate(); };
    panes.ratesAddress = [] { return ExchangeRate::shared()->url(); };
    panes.exchanges = [] { return exchanges(); };
    panes.productAddress = QStringLiteral("https://quillmore.example/");
    panes.feedbackAddress = QStringLiteral("feedback@quillmore.example");
    panes.version = Bundle::versionText();
    return services;
}

AppDelegate::AppDelegate(Services services, QObject *parent)
    : QObject(parent)
    , m_statusBarItem(std::move(services.statusItem))
    , m_popover(std::make_unique<PopoverWindow>())
    , m_dataCenter(services.dataCenter)
    , m_mouseMonitor(std::move(services.mouseMonitor))
    , m_shortcuts(std::move(services.shortcuts))
    , m_loginItem(std::move(services.loginItem))
    , m_usageReporting(std::move(services.usageReporting))
    , m_sleepWatcher(std::move(services.sleepWatcher))
    , m_measureTitle(std::move(services.measureTitle))
    , m_review(std::move(services.review))
    , m_tickerSettings(services.tickerSettings)
    , m_urlOpener(services.urlOpener)
    , m_settingsPanes(std::move(services.settingsPanes)) {
    if (!m_statusBarItem)
        m_statusBarItem = std::make_unique<StatusItem>();
    m_statusBarItem->setLength(StatusItem::squareLength);
    if (!m_measureTitle)
        m_measureTitle = [](const QString &title) { return TextMeasure::titleWidth(title); };
}

AppDelegate::~AppDelegate() {
    // The monitor's handler refers to this object, the recorders to the shortcut service.
    m_eventMonitor.reset();
    m_settingsWindowController.reset();
}

void AppDelegate::applicationDidFinishLaunching() {
    if (std::exchange(m_launched, true))
        return;

    // 1. Login item migration, 2. usage reporting.
    if (m_loginItem)
        m_loginItem->migrateIfNeeded();
    startUsageReporting();

    // 3. The settings mirror starts here once it exists.

    // 4. The popup, its monitor and the shortcuts.
    setupPopover();

    // 5. Wake notifications.
    if (m_sleepWatcher)
        connect(m_sleepWatcher.get(), &SleepWatcher::wokeUp, this, &AppDelegate::onWakeFromSleep);

    // 6., 7. The button's image and action.
    if (m_statusBarItem->hasButton()) {
        m_statusBarItem->setImage(NamedImages::image(QStringLiteral("bitcoinsign.circle")));
        m_statusBarItem->setAction([this] { togglePopover(); });
    }

    // 8. to 11. The observers; each fires once at once.
    m_statusbarPrice = m_dataCenter->statusbar_coins.subscribe(
        [this](const CoinMap &coins) { updateStatusBar(coins); });
    m_statusbarSettings = AnySettingsKey::subscribeAll(
        {&SettingsKeys::showDollarPrefix(), &SettingsKeys::showSymbolPrefix(),
         &SettingsKeys::showPercentageSuffix(), &SettingsKeys::fiatCurrency()},
        [this] { refreshStatusBar(); }, true);
    m_loginCancellable = SettingsKeys::launchWhenLogin().subscribe(
        [this](const bool &enabled) {
            if (m_loginItem)
                m_loginItem->setEnabled(enabled);
        },
        true);
    m_networkCancellable = m_dataCenter->netwoarkAvailable.subscribe(
        [this](const bool &available) { showNetworkDown(available); });

    // 12. The review prompt.
    AppReview(6, 10, m_review).requestIfNeeded();
}

void AppDelegate::startUsageReporting() {
    if (m_usageReporting)
        m_usageReporting->start(usageReportingSecret().value(), {UsageReporting::Service::Analytics,
                                                                 UsageReporting::Service::Crashes});
}

void AppDelegate::setupPopover() {
    m_popover->setContentSize(QSize(400, 600));
    m_popover->setBehavior(PopoverWindow::Behavior::Transient);
    if (!m_dataCenter)
        m_dataCenter = DataCenter::shared();
    if (!m_tickerSettings)
        m_tickerSettings = TickerSettings::shared();
    m_popover->setContentViewController(new PopoverViewController(m_dataCenter, m_tickerSettings));

    const QPointer<AppDelegate> self(this);
    m_eventMonitor = std::make_unique<EventMonitor>(
        m_mouseMonitor.get(),
        GlobalMouseMonitor::leftMouseDown | GlobalMouseMonitor::rightMouseDown,
        [self](const std::optional<MonitoredEvent> &event) {
            if (self)
                self->closeOnOutsideClick(event);
        });
    m_eventMonitor->start();

    if (m_shortcuts) {
        m_shortcuts->onKeyUp(ShortcutName::togglePopover, [this] { onTogglePopoverHotKey(); });
        m_shortcuts->onKeyUp(ShortcutName::jumpTrade, [this] { jumpToPreferredExchange(); });
    }
}

void AppDelegate::togglePopover() {
    if (!m_popover->isShown()) {
        showPopover();
        if (m_usageReporting)
            m_usageReporting->trackEvent(QStringLiteral("Show Popover"));
    } else {
        closePopover();
    }
}

void AppDelegate::showPopover() {
    if (!m_statusBarItem->hasButton())
        return;
    m_popover->show(m_statusBarItem->buttonBounds(), PopoverWindow::Edge::MinY);
    if (m_eventMonitor)
        m_eventMonitor->start();
}

void AppDelegate::closePopover() {
    m_popover->performClose();
    if (m_eventMonitor)
        m_eventMonitor->stop();
}

void AppDelegate::closeOnOutsideClick(const std::optional<MonitoredEvent> &) {
    if (m_popover->isShown())
        closePopover();
}

void AppDelegate::jumpToPreferredExchange() {
    Log::debug(QStringLiteral("Jump to webpage"));
    if (!m_tickerSettings)
        m_tickerSettings = TickerSettings::shared();
    if (const std::optional<Exchange> exchange = m_tickerSettings->preferredExchange())
        exchange->open(m_urlOpener ? m_urlOpener : UrlOpener::shared());
}

void AppDelegate::onTogglePopoverHotKey() {
    togglePopover();
}

void AppDelegate::onWakeFromSleep() {
    Log::debug(QStringLiteral("macOS wake from sleep"));
}

void AppDelegate::updateStatusBar(const CoinMap &coins) {
    const QString title = StatusBarTitle::compose(coins);
    const double oldLength = m_statusBarItem->length();
    const double width = m_measureTitle(title);
    const bool reShowPopover = width > 1.2 * oldLength && m_popover->isShown();
    QMetaObject::invokeMethod(
        this,
        [this, title, reShowPopover, width] { applyStatusTitle(title, reShowPopover, width); },
        Qt::QueuedConnection);
}

void AppDelegate::refreshStatusBar() {
    if (m_dataCenter)
        updateStatusBar(m_dataCenter->statusbar_coins());
}

void AppDelegate::showNetworkDown(bool available) {
    if (available)
        return;
    const QString title = StatusBarTitle::offlineTitle();
    const double width = m_measureTitle(title);
    QMetaObject::invokeMethod(
        this, [this, title, width] { setStatusTitle(title, width); }, Qt::QueuedConnection);
}

void AppDelegate::applyStatusTitle(const QString &title, bool reShowPopover, double width) {
    setStatusTitle(title, width);
    // A wider title moved the button: anchor the open popup to it again.
    if (reShowPopover && m_statusBarItem->hasButton())
        m_popover->show(m_statusBarItem->buttonBounds(), PopoverWindow::Edge::MinY);
}

void AppDelegate::setStatusTitle(const QString &title, double width) {
    const bool button = m_statusBarItem->hasButton();
    if (button) {
        m_statusBarItem->setImage(std::nullopt);
        m_statusBarItem->setFont(TextMeasure::titleFont());
    }
    m_statusBarItem->setLength(width);
    if (button)
        m_statusBarItem->setTitle(title);
}

SettingsWindowController *AppDelegate::settingsWindowController() {
    if (!m_settingsWindowController) {
        PaneSources sources = m_settingsPanes;
        if (!sources.tickerSettings)
            sources.tickerSettings = m_tickerSettings ? m_tickerSettings : TickerSettings::shared();
        if (!sources.urlOpener)
            sources.urlOpener = m_urlOpener ? m_urlOpener : UrlOpener::shared();
        if (!sources.makeShortcutRecorder && m_shortcuts) {
            GlobalShortcuts *shortcuts = m_shortcuts.get();
            sources.makeShortcutRecorder = [shortcuts](const QString &name, QWidget *parent) {
                return new ShortcutRecorder(shortcuts, name, parent);
            };
        }
        m_settingsWindowController = PreferencePanes::makeWindowController(sources);
    }
    return m_settingsWindowController.get();
}
