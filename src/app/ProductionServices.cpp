/*
 * Builds the real services. The constructor registers the shared URL opener and settings keys,
 * then installs makers so each process-wide instance is created on first use with its real
 * dependencies. appDelegateServices then assembles the delegate's owned services, some reaching
 * those instances through their shared getters. The unnamed-namespace helpers fill the services of
 * the data center and the two stream feeds.
 */
#include "app/ProductionServices.h"

#include "app/Bundle.h"
#include "market/MarketLists.h"

#include "feeds/Binance.h"
#include "feeds/CoinbaseHttp.h"
#include "feeds/CoinbaseWebsocket.h"
#include "feeds/ExchangeRate.h"
#include "feeds/LivePriceSources.h"
#include "market/DataCenter.h"
#include "platform/DefaultsStore.h"
#include "platform/NetworkAccess.h"
#include "platform/ServiceEndpoints.h"
#include "platform/SharedInstance.h"
#include "platform/dbus/DesktopNotifications.h"
#include "platform/dbus/SleepWatcher.h"
#include "platform/dbus/StatusNotifierItem.h"
#include "platform/desktop/DesktopUrlOpener.h"
#include "platform/desktop/GlobalShortcuts.h"
#include "platform/desktop/ImageLoader.h"
#include "platform/desktop/LoginItem.h"
#include "platform/desktop/NamedImages.h"
#include "platform/desktop/OutsideClickMonitor.h"
#include "platform/desktop/SystemStatusItem.h"
#include "platform/desktop/TitleMeasure.h"
#include "platform/desktop/UsageReporting.h"
#include "platform/xcb/XcbShortcutBackend.h"
#include "settings/SettingsKeys.h"
#include "settings/TickerSettings.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QNetworkAccessManager>

namespace {

// The callbacks look the feeds up through their shared getters when they run, so the Binance
// instance is reached only when touchLiveFeed first runs.
DataCenter::Services dataCenterServices() {
    DataCenter::Services services;
    services.network = NetworkAccess::shared();
    services.marketDataUrl = ServiceEndpoints::coinGecko();
    services.touchLiveFeed = [] { Binance::shared(); };
    services.fetchFallbackTickers = [] { CoinbaseHttp::shared()->fetch(); };
    services.fetchRates = [](RatesCompletion completion) {
        ExchangeRate::fetch(std::move(completion));
    };
    return services;
}

Binance::Services liveFeedServices() {
    Binance::Services services;
    services.network = NetworkAccess::shared();
    services.streamUrl = ServiceEndpoints::binanceStream();
    services.apiUrl = ServiceEndpoints::binanceApi();
    services.clock = Clock::system();
    // Read through the data center's shared getter each time it is called, not when these services
    // are built.
    services.favoriteCoins = [] { return &DataCenter::shared()->favoriteCoins; };
    return services;
}

CoinbaseWebsocket::Services coinbaseFeedServices() {
    CoinbaseWebsocket::Services services;
    services.network = NetworkAccess::shared();
    services.streamUrl = ServiceEndpoints::coinbaseFeed();
    services.apiUrl = ServiceEndpoints::coinbaseApi();
    services.clock = Clock::system();
    services.favoriteCoins = [] { return &DataCenter::shared()->favoriteCoins; };
    return services;
}

} // namespace

ProductionServices::ProductionServices()
    : m_urlOpener(std::make_unique<DesktopUrlOpener>()) {
    UrlOpener::setShared(m_urlOpener.get());
    SettingsKeys::registerAll();
    // The process-wide instances live as long as the process: nothing owns them.
    SharedInstance<DataCenter>::setMaker([] { return new DataCenter(dataCenterServices()); });
    SharedInstance<Binance>::setMaker([] { return new Binance(liveFeedServices()); });
    SharedInstance<CoinbaseHttp>::setMaker(
        [] { return new CoinbaseHttp(NetworkAccess::shared(), ServiceEndpoints::coinbaseApi()); });
    // Nothing uses the Coinbase feed: it starts on its first use only.
    SharedInstance<CoinbaseWebsocket>::setMaker(
        [] { return new CoinbaseWebsocket(coinbaseFeedServices()); });
    SharedInstance<ExchangeRate>::setMaker([] {
        return new ExchangeRate(NetworkAccess::shared(), ServiceEndpoints::exchangeRates());
    });
}

// Cleared before m_urlOpener destroys the opener, so the shared pointer never outlives it.
ProductionServices::~ProductionServices() {
    UrlOpener::setShared(nullptr);
}

// Each call makes a new set of owned services; the data center, settings, feeds and rates client
// come from process-wide instances.
AppDelegate::Services ProductionServices::appDelegateServices() const {
    AppDelegate::Services services;
    services.dataCenter = DataCenter::shared();
    services.tickerSettings = TickerSettings::shared();
    services.urlOpener = m_urlOpener.get();
    // Both lambdas look up their feed at call time.
    services.priceSources = std::make_unique<LivePriceSources>(
        [] { return &Binance::shared()->tickerBasket(); }, [] { return CoinbaseHttp::shared(); });
    auto statusItem = std::make_unique<SystemStatusItem>(
        QDBusConnection::sessionBus(), QStringLiteral("quillmore"), NamedImages::applicationIcon(),
        QCoreApplication::translate("AppDelegate", "Open Quillmore"));
    // Not installed, the theme has no icon of ours: the file the status item wrote stands in.
    const QString iconFolder = statusItem->statusNotifierItem()->iconThemePath();
    // With no theme folder the icon file stays empty.
    const QString iconFile =
        iconFolder.isEmpty() ? QString() : iconFolder + QStringLiteral("/quillmore.png");
    services.statusItem = std::move(statusItem);
    services.mouseMonitor = std::make_unique<OutsideClickMonitor>();
    std::unique_ptr<ShortcutBackend> backend;
    // Global shortcuts get the X11 backend only under the xcb platform; any other platform gets
    // NoShortcutBackend.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        backend = std::make_unique<XcbShortcutBackend>();
    else
        backend = std::make_unique<NoShortcutBackend>();
    services.shortcuts =
        std::make_unique<GlobalShortcuts>(DefaultsStore::standard(), std::move(backend));
    services.loginItem = std::make_unique<LoginItem>();
    services.usageReporting = std::make_unique<LocalUsageReporting>();
    services.sleepWatcher = std::make_unique<SleepWatcher>(QDBusConnection::systemBus());
    // The shared_ptr lets every copy of this std::function use one TitleMeasure.
    services.measureTitle = [measure = std::make_shared<TitleMeasure>()](const QString &title) {
        return (*measure)(title);
    };
    services.review = AppReview::defaultEnvironment();
    services.cloudDefaults = std::make_unique<CloudUserDefaults>();
    // Logos have a network manager of their own: slow logo transfers on the market service's
    // host never hold the connections the market polls need.
    auto *logoNetwork = new QNetworkAccessManager;
    // The manager is made parentless because the loader does not exist yet; parenting it to the
    // loader afterwards ties its lifetime to the loader's.
    services.images =
        std::make_unique<ImageLoader>(logoNetwork, ImageLoader::defaultCacheDirectory());
    logoNetwork->setParent(services.images.get());
    services.notifications = std::make_unique<DesktopNotifications>(QDBusConnection::sessionBus());
    services.notifications->setAppIcon(
        DesktopNotifications::iconFor(QStringLiteral("quillmore"), iconFile));
    // Rates, the rates address and exchanges are read lazily, each time a pane asks.
    PaneSources &panes = services.settingsPanes;
    panes.store = DefaultsStore::standard();
    panes.rates = [] { return exchangeRate(); };
    panes.ratesAddress = [] { return ExchangeRate::shared()->url(); };
    panes.exchanges = [] { return exchanges(); };
    // nullopt when the build gave no version.
    panes.version = Bundle::versionText();
    return services;
}
