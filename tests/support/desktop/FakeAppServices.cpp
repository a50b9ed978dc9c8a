/*
 * Builds the application delegate's services for one test. Each outside service is a fake or a
 * recorder that the returned bundle owns through a unique pointer. The builder keeps a raw pointer
 * to each one in mouse, keys, prices, usage and cloudDefaults, so the test can drive or inspect it
 * after handing the bundle over. The settings and the link opener stay members of the builder and
 * go in by address.
 */
#include "FakeAppServices.h"

#include "platform/DefaultsStore.h"
#include "platform/dbus/SleepWatcher.h"
#include "platform/desktop/GlobalShortcuts.h"
#include "platform/desktop/LoginItem.h"
#include "platform/desktop/StatusItem.h"
#include "platform/desktop/TextMeasure.h"

#include <QDBusConnection>
#include <QDateTime>

AppDelegate::Services FakeAppServices::make(DataCenter *dataCenter) {
    AppDelegate::Services services;
    services.dataCenter = dataCenter;
    services.tickerSettings = &tickerSettings;
    services.urlOpener = &opener;
    auto priceSources = std::make_unique<FakePriceSources>();
    // The raw pointer is taken before the move because std::move leaves the local unique_ptr
    // empty. Reading it afterwards would give null. The same order is kept for the mouse,
    // shortcut, reporting and cloud fakes below.
    prices = priceSources.get();
    services.priceSources = std::move(priceSources);
    services.statusItem = std::make_unique<StatusItem>();
    auto mouseMonitor = std::make_unique<FakeMouseMonitor>();
    mouse = mouseMonitor.get();
    services.mouseMonitor = std::move(mouseMonitor);
    auto backend = std::make_unique<FakeShortcutBackend>();
    // The shortcut backend is not placed in the bundle directly but wrapped in GlobalShortcuts on
    // the standard defaults store, so keys is the test's only handle on it.
    keys = backend.get();
    services.shortcuts =
        std::make_unique<GlobalShortcuts>(DefaultsStore::standard(), std::move(backend));
    // In the test's own user folders.
    services.loginItem = std::make_unique<LoginItem>();
    auto reporting = std::make_unique<RecordingUsageReporting>();
    usage = reporting.get();
    services.usageReporting = std::move(reporting);
    // On no bus: never wakes.
    services.sleepWatcher =
        std::make_unique<SleepWatcher>(QDBusConnection(QStringLiteral("<no bus>")));
    services.measureTitle = [](const QString &title) { return TextMeasure::titleWidth(title); };
    services.review.store = DefaultsStore::standard();
    services.review.now = [] { return QDateTime::currentDateTime(); };
    services.review.version = QStringLiteral("1.0");
    // The hook captures this, which ties the delegate's review requests to the builder's lifetime.
    services.review.requestReview = [this] { ++reviewRequests; };
    // On the standard store and the synced file in the test's own user folders.
    auto mirror = std::make_unique<CloudUserDefaults>();
    cloudDefaults = mirror.get();
    services.cloudDefaults = std::move(mirror);
    return services;
}
