/*
 * Drives the panel program through a real SystemStatusItem on the session bus and reads its
 * properties over a second connection, the way a panel would. Before each test, init starts a
 * fresh fake watcher and a fake market serving one bitcoin price, but it does not launch the
 * program. Each test calls launch itself, so it can first change the fake's answers or attach
 * spies before the item appears. cleanup destroys the objects in the reverse of their creation
 * order: the delegate first, then the data centre that depends on the market.
 */
#include "DBusProperty.h"
#include "FakeAppServices.h"
#include "FakeHttpService.h"
#include "FakeLogind.h"
#include "FakeStatusNotifierWatcher.h"
#include "LogCapture.h"
#include "OfflineServices.h"
#include "TestEnvironment.h"
#include "app/AppDelegate.h"
#include "app/StatusBarTitle.h"
#include "platform/ConnectivityMonitor.h"
#include "platform/DefaultsStore.h"
#include "platform/dbus/StatusNotifierItem.h"
#include "platform/desktop/NamedImages.h"
#include "platform/desktop/PopoverWindow.h"
#include "platform/desktop/SystemStatusItem.h"
#include "statusnotifieritemproxy.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

// The panel program end to end on a private session bus: the real status item, a fake watcher
// and a fake market-data service.
class TestPanelItem : public QObject {
    Q_OBJECT

    QDBusConnection m_client{QStringLiteral("<none>")};
    // Shared by every data centre that launch creates across the tests.
    QNetworkAccessManager m_network;
    std::unique_ptr<FakeStatusNotifierWatcher> m_watcher;
    std::unique_ptr<FakeMarketService> m_market;
    std::unique_ptr<DataCenter> m_dataCenter;
    std::unique_ptr<AppDelegate> m_delegate;
    // Points at the recorder held by m_fakes; it is valid only after launch.
    RecordingUsageReporting *m_usage = nullptr;
    FakeAppServices m_fakes;

    void launch() {
        m_dataCenter = std::make_unique<DataCenter>(m_market->dataCenterServices(&m_network));

        AppDelegate::Services services = m_fakes.make(m_dataCenter.get());
        services.statusItem =
            std::make_unique<SystemStatusItem>(QDBusConnection::sessionBus(), "quillmore",
                                               NamedImages::applicationIcon(), "Open Quillmore");
        // The recorder is taken only after make(), which is where m_fakes provides it.
        m_usage = m_fakes.usage;
        // The sleep watcher listens on the session bus, where wakeOnlyLogs sends its sleep
        // signals.
        services.sleepWatcher = std::make_unique<SleepWatcher>(QDBusConnection::sessionBus());
        m_delegate = std::make_unique<AppDelegate>(std::move(services));
        m_delegate->applicationDidFinishLaunching();
    }

    QString service() const { return StatusNotifierItem::serviceNameForThisProcess(); }

    // The property is read through m_client, a connection separate from the item's own, so each
    // value travels over the bus.
    QString label() const { return readStatusItemProperty(m_client, "XAyatanaLabel").toString(); }
    QString accessibleDescription() const {
        return readStatusItemProperty(m_client, "IconAccessibleDesc").toString();
    }

private Q_SLOTS:
    void initTestCase() {
        pointServicesAtNothing();
        TestEnvironment::isolateSettings();
        // A fixed US English locale makes 64000.5 format as "$64,000.50" on any machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs a session bus");
        m_client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "client");
    }

    void init() {
        TestEnvironment::resetStandardStore();
        m_watcher = std::make_unique<FakeStatusNotifierWatcher>();
        QVERIFY(m_watcher->start());
        m_market = std::make_unique<FakeMarketService>();
        QVERIFY(m_market->start());
        const QJsonArray coins{
            QJsonObject{{"id", "bitcoin"}, {"symbol", "btc"}, {"current_price", 64000.5}}};
        m_market->setMarkets(QJsonDocument(coins).toJson(QJsonDocument::Compact));
    }

    void cleanup() {
        m_delegate.reset();
        m_dataCenter.reset();
        m_market.reset();
        m_watcher.reset();
    }

    void labelIsTheComposedTitle() {
        // Watched before the item exists: the label signal cannot be missed.
        StatusNotifierItemProxy proxy(service(), statusItemPath, m_client);
        // Each XAyatanaNewLabel signal carries the label and its guide; both are expected to equal
        // the title.
        QSignalSpy labels(&proxy, &StatusNotifierItemProxy::XAyatanaNewLabel);
        QSignalSpy registered(m_watcher.get(), &FakeStatusNotifierWatcher::itemRegistered);
        launch();
        QTRY_COMPARE(registered.count(), 1);
        QCOMPARE(registered.at(0).at(0).toString(), service());

        // The symbol "btc" is shown in upper case, and the price 64000.5 is formatted as currency
        // with two decimals.
        QTRY_COMPARE(label(), QStringLiteral("BTC $64,000.50"));
        QTRY_VERIFY(!labels.isEmpty());
        QCOMPARE(labels.last().at(0).toString(), QStringLiteral("BTC $64,000.50"));
        QCOMPARE(labels.last().at(1).toString(), QStringLiteral("BTC $64,000.50"));
    }

    void activateTogglesThePopup() {
        launch();
        QTRY_COMPARE(label(), QStringLiteral("BTC $64,000.50"));
        StatusNotifierItemProxy proxy(service(), statusItemPath, m_client);
        // The activation is reported at y = 2, at the top edge, so the popup has to open below
        // that point.
        proxy.Activate(200, 2);
        QTRY_VERIFY(m_delegate->popover()->isShown());
        QVERIFY(m_delegate->popover()->geometry().top() > 2);
        proxy.Activate(200, 2);
        QTRY_VERIFY(!m_delegate->popover()->isShown());
        // Only the opening is recorded as usage; the closing activation adds no event.
        QCOMPARE(m_usage->events, QStringList{"Show Popover"});
    }

    void offlineTitleWhenTheProbeFails() {
        m_market->setProbeOnline(false);
        // With the probe failing and the market answering 503, the connectivity check ends
        // offline.
        m_market->setMarkets("[]", 503);
        launch();
        QTRY_COMPARE(label(), StatusBarTitle::offlineTitle());
        // A screen reader hears words, not the signs alone; the panel still shows the signs.
        QCOMPARE(accessibleDescription(), QStringLiteral("Quillmore: offline"));
    }

    // The prices are read as they are shown; going offline, the signs are read in words.
    void accessibleDescriptionFollowsTheTitle() {
        launch();
        QTRY_COMPARE(label(), QStringLiteral("BTC $64,000.50"));
        QCOMPARE(accessibleDescription(), QStringLiteral("BTC $64,000.50"));
        m_market->setProbeOnline(false);
        m_market->setMarkets("[]", 503);
        // The check is triggered directly instead of waiting for its next scheduled run.
        m_dataCenter->connectivity()->checkConnectivity();
        QTRY_COMPARE(label(), StatusBarTitle::offlineTitle());
        QCOMPARE(accessibleDescription(), QStringLiteral("Quillmore: offline"));
    }

    void wakeOnlyLogs() {
        FakeLogind logind;
        QVERIFY(logind.start());
        launch();
        QTRY_COMPARE(label(), QStringLiteral("BTC $64,000.50"));
        LogCapture log;
        // A full sleep and wake cycle: only the wake is logged, exactly once, and neither the
        // popup nor the label changes.
        logind.prepareForSleep(true);
        logind.prepareForSleep(false);
        QTRY_COMPARE(log.count("\"macOS wake from sleep\""), 1);
        QVERIFY(!m_delegate->popover()->isShown());
        QCOMPARE(label(), QStringLiteral("BTC $64,000.50"));
    }
};

QTEST_MAIN(TestPanelItem)
#include "tst_panelitem.moc"
