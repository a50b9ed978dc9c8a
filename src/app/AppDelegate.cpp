/*
 * Holds every outside service in one Services struct, checks it in the constructor, and then runs
 * the start-up once in applicationDidFinishLaunching. A price or settings subscription calls
 * updateStatusBar, which composes and measures the title and queues applyStatusTitle for a later
 * turn of the event loop; that sets the title and re-anchors an open popup when the title grew by
 * more than a fifth. Showing and closing the popup start and stop the event monitor. A press
 * outside the popup records its time in m_closedOnPress, which statusItemClicked reads once to
 * ignore that click's release. The settings and coin-detail windows are built on first use.
 */
#include "app/AppDelegate.h"

#include "app/EventMonitor.h"
#include "app/PopoverViewController.h"
#include "app/ProductLinks.h"
#include "app/StatusBarTitle.h"
#include "platform/DefaultsStore.h"
#include "platform/Log.h"
#include "platform/SettingsKey.h"
#include "platform/dbus/SleepWatcher.h"
#include "platform/desktop/GlobalShortcuts.h"
#include "platform/desktop/ImageLoader.h"
#include "platform/desktop/LoginItem.h"
#include "platform/desktop/NamedImages.h"
#include "platform/desktop/PopoverWindow.h"
#include "platform/desktop/ShortcutRecorder.h"
#include "platform/desktop/TextMeasure.h"
#include "platform/desktop/UsageReporting.h"
#include "settings/SettingsKeys.h"
#include "settings/TickerSettings.h"
#include "settings_panes/PreferencePanes.h"
#include "settings_panes/SettingsWindowController.h"
#include "views/CoinDetailWindow.h"
#include "views/PopoverView.h"
#include "views/PopupMetrics.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace {

// The reporting service's application secret: a setting, empty unless the user gives one.
const SettingsKey<QString> &usageReportingSecret() {
    // A function-local static: the key is built on the first call and shared by every later call.
    static const SettingsKey<QString> key(QStringLiteral("usage_reporting_secret"), QString());
    return key;
}

} // namespace

// m_shareActions reads m_services after it has been moved into, which works only because
// m_services is declared before m_shareActions; reordering the members would hand it moved-from
// services.
AppDelegate::AppDelegate(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_popover(std::make_unique<PopoverWindow>())
    , m_shareActions(m_services.urlOpener, m_services.notifications.get()) {
    // Q_ASSERT checks only in debug builds, and images and notifications are left out because they
    // are optional; in release builds a missing statusItem or clock fails on the two calls just
    // below.
    Q_ASSERT(m_services.dataCenter);
    Q_ASSERT(m_services.tickerSettings);
    Q_ASSERT(m_services.urlOpener);
    Q_ASSERT(m_services.priceSources);
    Q_ASSERT(m_services.statusItem);
    Q_ASSERT(m_services.mouseMonitor);
    Q_ASSERT(m_services.shortcuts);
    Q_ASSERT(m_services.loginItem);
    Q_ASSERT(m_services.usageReporting);
    Q_ASSERT(m_services.sleepWatcher);
    Q_ASSERT(m_services.measureTitle);
    Q_ASSERT(m_services.review.store && m_services.review.now && m_services.review.requestReview);
    Q_ASSERT(m_services.clock);
    // The item starts square, for the icon, until the first title gives it a measured width.
    m_services.statusItem->setLength(StatusItem::squareLength);
    m_services.statusItem->setClock(m_services.clock);
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching() {
    // std::exchange stores true and returns the old flag, so the first call sees false and runs,
    // and every later call sees true and returns.
    if (std::exchange(m_launched, true))
        return;

    // 1. Login item migration, 2. usage reporting.
    m_services.loginItem->migrateIfNeeded();
    // Migration runs before the launch-at-login subscription further down, which fires at once and
    // calls setEnabled.
    startUsageReporting();

    // 3. The settings mirror, with every key taking part.
    m_services.cloudDefaults->start(QString());

    // 4. The popup, its monitor and the shortcuts.
    setupPopover();

    // 5. Wake notifications.
    connect(m_services.sleepWatcher.get(), &SleepWatcher::wokeUp, this,
            &AppDelegate::onWakeFromSleep);

    // 6., 7. The button's image and action.
    if (m_services.statusItem->hasButton()) {
        // Without a button neither the image nor the click action is set, so the popup can still
        // be opened from the hotkey, but showPopover returns early there too.
        m_services.statusItem->setImage(NamedImages::image(QStringLiteral("bitcoinsign.circle")));
        m_services.statusItem->setAction([this] { statusItemClicked(); });
    }

    // 8. to 11. The observers; each fires once at once.
    m_statusbarPrice = m_services.dataCenter->statusbar_coins.subscribe(
        [this](const CoinMap &coins) { updateStatusBar(coins); });
    // A change to any of the four display settings recomposes the title from the coins already
    // held, without waiting for new prices.
    m_statusbarSettings = AnySettingsKey::subscribeAll(
        {&SettingsKeys::showDollarPrefix(), &SettingsKeys::showSymbolPrefix(),
         &SettingsKeys::showPercentageSuffix(), &SettingsKeys::fiatCurrency()},
        [this] { refreshStatusBar(); }, true);
    m_loginCancellable = SettingsKeys::launchWhenLogin().subscribe(
        [this](const bool &enabled) { m_services.loginItem->setEnabled(enabled); }, true);
    // Only a false value changes the title; when the network returns, prices show again with the
    // next statusbar_coins update or settings change.
    m_networkCancellable = m_services.dataCenter->netwoarkAvailable.subscribe(
        [this](const bool &available) { showNetworkDown(available); });

    // 12. The review prompt.
    AppReview(6, 10, m_services.review).requestIfNeeded();
}

// The secret is read once at start; changing the setting later does not restart reporting.
void AppDelegate::startUsageReporting() {
    m_services.usageReporting->start(
        usageReportingSecret().value(),
        {UsageReporting::Service::Analytics, UsageReporting::Service::Crashes});
}

void AppDelegate::setupPopover() {
    // Transient behaviour lets the popup close when another window of the program becomes active.
    m_popover->setContentSize(QSize(PopupMetrics::contentWidth, PopupMetrics::contentHeight));
    m_popover->setBehavior(PopoverWindow::Behavior::Transient);
    PopoverView::Context context;
    context.images = m_services.images.get();
    context.urlOpener = m_services.urlOpener;
    auto *controller = new PopoverViewController(
        m_services.dataCenter, m_services.priceSources.get(), m_services.tickerSettings, context);
    m_popover->setContent(controller);
    PopoverView *view = controller->rootView();
    connect(view, &PopoverView::preferencesRequested, this,
            [this] { settingsWindowController()->showWindow(); });
    // A pointer to the member is captured; each connection uses this as its context, so it ends
    // with the delegate and the pointer is never used after it.
    ShareActions *share = &m_shareActions;
    connect(view, &PopoverView::rateRequested, this, [share] { share->rateApp(); });
    connect(view, &PopoverView::copyLinkRequested, this, [share] { share->copyShareLink(); });
    connect(view, &PopoverView::shareViaEmailRequested, this, [share] { share->shareViaEmail(); });
    connect(view, &PopoverView::shareOnTwitterRequested, this,
            [share] { share->shareOnTwitter(); });
    connect(view, &PopoverView::shareOnFacebookRequested, this,
            [share] { share->shareOnFacebook(); });
    connect(view, &PopoverView::closeRequested, this, &AppDelegate::closePopover);
    connect(view, &PopoverView::quitRequested, this, [] { QCoreApplication::quit(); });
    // The detail window comes to the front and takes the keyboard: the transient popup closes,
    // as it does when any other window of the program becomes active. It closes first, so that
    // its grab does not keep the activation from the window.
    connect(view, &PopoverView::aboutTokenRequested, this, [this](const CoinPtr &coin) {
        closePopover();
        coinDetailWindow()->showAboutToken(coin);
    });
    connect(view, &PopoverView::usageEvent, this,
            [this](const QString &event) { m_services.usageReporting->trackEvent(event); });

    // The monitor is a member: it goes before this object does.
    m_eventMonitor = std::make_unique<EventMonitor>(
        m_services.mouseMonitor.get(),
        GlobalMouseMonitor::leftMouseDown | GlobalMouseMonitor::rightMouseDown,
        [this](const std::optional<MonitoredEvent> &event) { closeOnOutsideClick(event); });
    // The monitor runs from setup on, even while the popup is hidden; closeOnOutsideClick returns
    // early in that case.
    m_eventMonitor->start();

    // Both shortcuts act on key release.
    m_services.shortcuts->onKeyUp(ShortcutName::togglePopover, [this] { onTogglePopoverHotKey(); });
    m_services.shortcuts->onKeyUp(ShortcutName::jumpTrade, [this] { jumpToPreferredExchange(); });
}

// The image callback and the refresh connection are added only when an image loader exists. The
// connection's context is the window, so it ends when the window is destroyed, and the refresh is
// skipped while no about view is shown.
CoinDetailWindow *AppDelegate::coinDetailWindow() {
    if (!m_coinDetailWindow) {
        AboutTokenView::Context context;
        context.urlOpener = m_services.urlOpener;
        if (ImageLoader *images = m_services.images.get()) {
            context.image = [images](const QUrl &url, const QSize &size) {
                return images->circleImage(url, size, qGuiApp->devicePixelRatio());
            };
        }
        m_coinDetailWindow = std::make_unique<CoinDetailWindow>(
            m_services.dataCenter, DefaultsStore::standard(), std::move(context));
        if (ImageLoader *images = m_services.images.get()) {
            connect(images, &ImageLoader::finished, m_coinDetailWindow.get(), [this] {
                if (AboutTokenView *view = m_coinDetailWindow->aboutView())
                    view->refreshImage();
            });
        }
    }
    return m_coinDetailWindow.get();
}

void AppDelegate::togglePopover() {
    // Only opening is reported to usage reporting; closing is not.
    if (!m_popover->isShown()) {
        showPopover();
        m_services.usageReporting->trackEvent(QStringLiteral("Show Popover"));
    } else {
        closePopover();
    }
}

void AppDelegate::showPopover() {
    // Without a button there is no anchor, so nothing opens.
    if (!m_services.statusItem->hasButton())
        return;
    // Without a click position from the panel (its menu entry), the pointer is on the entry
    // beside the item.
    m_boundsAnchor = m_services.statusItem->buttonBounds();
    // The anchor is kept so that applyStatusTitle can reopen the popup at the same place.
    if (m_boundsAnchor) {
        m_popover->show(*m_boundsAnchor, PopoverWindow::Edge::Below);
    } else {
        m_pointerAnchor = QCursor::pos();
        m_popover->showNearPointer(m_pointerAnchor);
    }
    if (m_eventMonitor)
        m_eventMonitor->start();
}

void AppDelegate::closePopover() {
    // The monitor is stopped on every close and started again by showPopover.
    m_popover->performClose();
    if (m_eventMonitor)
        m_eventMonitor->stop();
}

void AppDelegate::closeOnOutsideClick(const std::optional<MonitoredEvent> &event) {
    // A click while the popup is hidden records nothing, so it cannot block a later activation of
    // the item.
    if (!m_popover->isShown())
        return;
    // A null event, or one whose type is zero, is taken as focus moving away rather than a press,
    // so no time is recorded and the next activation toggles normally.
    closePopover();
    // A press (not the focus moving elsewhere): its release may still activate the item.
    if (event && event->type)
        m_closedOnPress = m_services.clock->now();
}

void AppDelegate::statusItemClicked() {
    // The popup closes on the press and lets go of the pointer; a panel that acts on the release
    // then activates the item for the same click, which must not open the popup again.
    const std::optional<Clock::TimePoint> closedOnPress = std::exchange(m_closedOnPress, {});
    if (closedOnPress && m_services.clock->now() - *closedOnPress < sameClickInterval)
        return;
    togglePopover();
}

void AppDelegate::jumpToPreferredExchange() {
    Log::debug(QStringLiteral("Jump to webpage"));
    // With no preferred exchange set, nothing opens.
    if (const std::optional<Exchange> exchange = m_services.tickerSettings->preferredExchange())
        exchange->open(m_services.urlOpener);
}

void AppDelegate::onTogglePopoverHotKey() {
    togglePopover();
}

void AppDelegate::onWakeFromSleep() {
    // Wake notifications only log.
    Log::debug(QStringLiteral("macOS wake from sleep"));
}

void AppDelegate::updateStatusBar(const CoinMap &coins) {
    const QString title = StatusBarTitle::compose(coins, *m_services.priceSources);
    const double oldLength = m_services.statusItem->length();
    const double width = m_services.measureTitle(title);
    // Example: an old length of 50 and a new width of 61 gives 61 > 60, so an open popup is
    // re-anchored; a width of 58 leaves it in place.
    const bool reShowPopover = width > 1.2 * oldLength && m_popover->isShown();
    // Queued with the values captured, the title is applied on a later turn of the event loop,
    // after the subscriber that called this has returned.
    QMetaObject::invokeMethod(
        this,
        [this, title, reShowPopover, width] { applyStatusTitle(title, reShowPopover, width); },
        Qt::QueuedConnection);
}

void AppDelegate::refreshStatusBar() {
    // Re-reads the current coin map, so a settings change shows with the latest prices.
    updateStatusBar(m_services.dataCenter->statusbar_coins());
}

void AppDelegate::showNetworkDown(bool available) {
    if (available)
        return;
    // The offline title is measured like a price title, so the item takes the offline title's
    // width.
    const QString title = StatusBarTitle::offlineTitle();
    const double width = m_services.measureTitle(title);
    QMetaObject::invokeMethod(
        this, [this, title, width] { setStatusTitle(title, width); }, Qt::QueuedConnection);
}

void AppDelegate::applyStatusTitle(const QString &title, bool reShowPopover, double width) {
    setStatusTitle(title, width);
    // A wider title moved the button: anchor the open popup to it again.
    if (!reShowPopover || !m_services.statusItem->hasButton())
        return;
    // Reopens at the anchor stored by the last showPopover, not at bounds read again.
    if (m_boundsAnchor)
        m_popover->show(*m_boundsAnchor, PopoverWindow::Edge::Below);
    else
        m_popover->showNearPointer(m_pointerAnchor);
}

void AppDelegate::setStatusTitle(const QString &title, double width) {
    const bool button = m_services.statusItem->hasButton();
    // The icon is cleared so the title shows in its place; without a button only the length and
    // the accessible text change.
    if (button) {
        m_services.statusItem->setImage(std::nullopt);
        m_services.statusItem->setFont(TextMeasure::titleFont());
    }
    m_services.statusItem->setLength(width);
    m_services.statusItem->setAccessibleDescription(StatusBarTitle::accessibleDescription(title));
    if (button)
        m_services.statusItem->setTitle(title);
}

SettingsWindowController *AppDelegate::settingsWindowController() {
    if (!m_settingsWindowController) {
        // Starts from the caller's pane sources and overrides the fields taken from the delegate's
        // own services.
        PaneSources sources = m_services.settingsPanes;
        sources.tickerSettings = m_services.tickerSettings;
        sources.urlOpener = m_services.urlOpener;
        // The copy action goes through the delegate's ShareActions, the same one the popup's share
        // menu uses.
        sources.copyShareLink = [this] { m_shareActions.copyShareLink(); };
        sources.productAddress = ProductLinks::webAddress().toString();
        sources.feedbackAddress = ProductLinks::feedbackMail();
        GlobalShortcuts *shortcuts = m_services.shortcuts.get();
        sources.makeShortcutRecorder = [shortcuts](const QString &name, QWidget *parent) {
            return new ShortcutRecorder(shortcuts, name, parent);
        };
        m_settingsWindowController = PreferencePanes::makeWindowController(sources);
    }
    return m_settingsWindowController.get();
}
