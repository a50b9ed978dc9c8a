/*
 * Tests AppDelegate against a loopback FakeMarketService, with fakes from FakeAppServices for the
 * mouse monitor, shortcut keys, usage reporting, URL opener and review requests, and with a manual
 * clock. init starts a fresh service that answers markets() and clears the shared lists and the
 * store; each test then calls launch, which builds a DataCenter on that service and a delegate
 * over it and runs applicationDidFinishLaunching. cleanup destroys the delegate, then the data
 * center, then the service, each before what it depends on. The tests drive the status item, the
 * popup, the shortcuts, the settings window, the login entry and the start-up records, and read
 * the results back through the fakes.
 */
#include "FakeAppServices.h"
#include "FakeHttpService.h"
#include "LogCapture.h"
#include "ManualClock.h"
#include "OfflineServices.h"
#include "TestEnvironment.h"
#include "app/AppDelegate.h"
#include "app/EventMonitor.h"
#include "app/PopoverViewController.h"
#include "app/ProductLinks.h"
#include "app/StatusBarTitle.h"
#include "market/MarketLists.h"
#include "platform/ConnectivityMonitor.h"
#include "platform/DefaultsStore.h"
#include "platform/KeyValueFile.h"
#include "platform/desktop/NamedImages.h"
#include "platform/desktop/PopoverWindow.h"
#include "platform/desktop/ShortcutRecorder.h"
#include "platform/desktop/TextMeasure.h"
#include "settings/SettingsKeys.h"
#include "settings/TickerSettings.h"
#include "settings_panes/AboutView.h"
#include "settings_panes/SettingsWindowController.h"
#include "views/CoinDetailWindow.h"
#include "views/PopoverView.h"
#include "views/SearchBar.h"
#include "views/SearchRow.h"
#include <QPushButton>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

namespace {

// The markets answer: bitcoin with a price and the given 24-hour change, ethereum with a price and
// no change. The default 2.35 gives the "2.35%" that the title tests expect.
QByteArray markets(double percentage = 2.35) {
    const QJsonArray array{
        QJsonObject{{"id", "bitcoin"},
                    {"symbol", "btc"},
                    {"current_price", 64000.5},
                    {"price_change_percentage_24h", percentage}},
        QJsonObject{{"id", "ethereum"}, {"symbol", "eth"}, {"current_price", 3200.25}}};
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// The key combination the fake backend must report as grabbed, paired with the stored form that
// the tests write into the defaults store.
const QKeyCombination ctrlAltK(Qt::ControlModifier | Qt::AltModifier, Qt::Key_K);
const QString ctrlAltKStored = QStringLiteral(R"({"carbonKeyCode":40,"carbonModifiers":6144})");

} // namespace

class TestAppDelegate : public QObject {
    Q_OBJECT

    QString m_home;
    QNetworkAccessManager m_network;
    // Made in init and dropped in cleanup, so every test starts from a service with no replies
    // changed and no requests counted.
    std::unique_ptr<FakeMarketService> m_market;
    std::unique_ptr<DataCenter> m_dataCenter;
    std::unique_ptr<AppDelegate> m_delegate;
    // These three are copied from m_fakes in launch, so they are valid only after launch has run
    // in the current test.
    FakeMouseMonitor *m_mouse = nullptr;
    FakeShortcutBackend *m_keys = nullptr;
    RecordingUsageReporting *m_usage = nullptr;
    // Counts calls to the rates fetcher that launch installs; the fetch never completes, so no
    // rates ever arrive.
    int m_rateFetches = 0;
    FakeAppServices m_fakes;
    ManualClock m_clock;
    // Declared after m_fakes, so both references bind to members that are already constructed.
    TickerSettings &m_tickerSettings = m_fakes.tickerSettings;
    RecordingUrlOpener &m_opener = m_fakes.opener;
    // When set, every title is measured at this width instead of its real text width, which lets a
    // test choose exact lengths such as 100 or 145.
    std::optional<double> m_width;

    // Lies under the home folder that initTestCase takes from isolateSettings, so the login item
    // never touches the real autostart folder.
    QString loginEntry() const {
        return m_home + QStringLiteral("/config/autostart/quillmore.desktop");
    }

    // A data center on the fake service, and a delegate over it with fakes for the desktop.
    // Without polling, nothing redraws the title but what the test asks for.
    void launch(bool online = true, bool polling = false) {
        m_market->setProbeOnline(online);
        // The data center reaches only the fake service: online follows its probe, polling stays
        // off unless asked for, and rate fetches are only counted.
        DataCenter::Services dc = m_market->dataCenterServices(&m_network);
        dc.pollOnTimer = polling;
        dc.fetchRates = [this](const RatesCompletion &) { ++m_rateFetches; };
        m_dataCenter = std::make_unique<DataCenter>(dc);

        AppDelegate::Services services = m_fakes.make(m_dataCenter.get());
        m_mouse = m_fakes.mouse;
        m_keys = m_fakes.keys;
        m_usage = m_fakes.usage;
        // A login item on the test's own entry path, with a fixed executable path that
        // loginItemFollowsTheSetting reads back.
        services.loginItem = std::make_unique<LoginItem>(loginEntry(), "/usr/bin/quillmore");
        // Titles are measured through m_width when a test has set it; otherwise at their real
        // width.
        services.measureTitle = [this](const QString &title) {
            return m_width ? *m_width : TextMeasure::titleWidth(title);
        };
        services.clock = &m_clock;
        m_delegate = std::make_unique<AppDelegate>(std::move(services));
        // launch is called at most once per test; startUpRunsOnce calls this again directly to
        // check that a second call does nothing.
        m_delegate->applicationDidFinishLaunching();
    }

    StatusItem *item() const { return m_delegate->statusBarItem(); }
    PopoverWindow *popover() const { return m_delegate->popover(); }

private Q_SLOTS:
    void initTestCase() {
        pointServicesAtNothing();
        m_home = TestEnvironment::isolateSettings();
        // US English, so that amounts read "$64,000.50" whatever the machine's locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void init() {
        // The shared lists, the exchange rate and the preferred exchange outlive each test, so
        // they are cleared here before each one.
        TestEnvironment::resetStandardStore();
        QFile::remove(loginEntry());
        exchangeRate().reset();
        coinList().clear();
        exchanges().clear();
        m_tickerSettings.setPreferredExchange(std::nullopt);
        m_opener.opened.clear();
        m_rateFetches = 0;
        m_fakes.reviewRequests = 0;
        m_width.reset();
        m_market = std::make_unique<FakeMarketService>();
        QVERIFY(m_market->start());
        m_market->setMarkets(markets());
    }

    void cleanup() {
        // The delegate goes first because it holds the data center; the service goes last, after
        // everything that sends requests to it.
        m_delegate.reset();
        m_dataCenter.reset();
        m_market.reset();
    }

    // The popup's search mode has its bar and rows, and "About" in a favourite's menu opens the
    // one coin-detail window with the coin's detail.
    void popupSearchPartsAndAbout() {
        // The detail reply that "About" asks for, carrying the name that the window shows.
        m_market->setReply(
            QStringLiteral("/api/v3/coins/bitcoin"), 200,
            R"({"id":"bitcoin","name":"Bitcoin","symbol":"btc","market_data":{"market_cap_rank":1}})");
        launch();
        auto *controller = qobject_cast<PopoverViewController *>(popover()->content());
        QVERIFY(controller);
        PopoverView *view = controller->rootView();
        QVERIFY(qobject_cast<SearchBar *>(view->searchBar()));
        QVERIFY(qobject_cast<SearchRow *>(view->searchResultsView()->itemDelegate()));

        // The favourites arrive only after the first markets answer, so this waits before reading
        // the first one.
        QTRY_VERIFY(!m_dataCenter->favoriteCoins().isEmpty());
        const CoinPtr bitcoin = m_dataCenter->favoriteCoins().first();
        QCOMPARE(bitcoin->id, std::optional<QString>("bitcoin"));
        const std::unique_ptr<QMenu> menu = view->contextMenu(bitcoin);
        QAction *about = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == QStringLiteral("About BTC"))
                about = action;
        QVERIFY(about);
        about->trigger();
        CoinDetailWindow *window = m_delegate->coinDetailWindow();
        QVERIFY(window->window() && window->window()->isVisible());
        QTRY_COMPARE(window->aboutView()->nameText(), QStringLiteral("Bitcoin"));
        // A second "About" returns the same window instead of making another one.
        about->trigger();
        QCOMPARE(m_delegate->coinDetailWindow(), window);
    }

    // Before the first redraw the item shows an image at the square length; afterwards it shows
    // the title, measured at its real width and in a 12.5 point font.
    void startUpShowsTheImageThenThePinnedCoins() {
        launch();
        // The image until the first redraw, which the event loop applies.
        QVERIFY(item()->image().has_value());
        // A non-zero cache key means the image is not a null one.
        QCOMPARE(item()->image()->cacheKey() != 0, true);
        QCOMPARE(item()->length(), StatusItem::squareLength);
        QTRY_VERIFY(!item()->image().has_value());
        QTRY_COMPARE(item()->title(), QStringLiteral("BTC $64,000.50"));
        QCOMPARE(item()->length(), TextMeasure::titleWidth(item()->title()));
        QVERIFY(item()->length() > 0);
        QCOMPARE(item()->font().pointSizeF(), 12.5);
    }

    // An empty markets list still produces a redraw: the image goes away and the title stays empty
    // with a length of 0.
    void firstRedrawIsEmptyWithZeroLength() {
        m_market->setMarkets("[]");
        launch();
        QTRY_VERIFY(!item()->image().has_value());
        QCOMPARE(item()->title(), QString());
        QCOMPARE(item()->length(), 0.0);
    }

    // Each settings change reaches the title without a relaunch; the pinned coins change only when
    // the data center publishes them.
    void titleFollowsTheSettings() {
        launch();
        QTRY_COMPARE(item()->title(), QStringLiteral("BTC $64,000.50"));
        SettingsKeys::showPercentageSuffix().setValue(true);
        QTRY_COMPARE(item()->title(), QStringLiteral("BTC $64,000.50 2.35%"));
        SettingsKeys::showSymbolPrefix().setValue(false);
        QTRY_COMPARE(item()->title(), QStringLiteral("$64,000.50 2.35%"));
        SettingsKeys::statusbarIds().setValue({"bitcoin", "ethereum"});
        // Pinning is the data center's: the title follows its next publication.
        m_dataCenter->update_featured_coins();
        QTRY_COMPARE(item()->title(), QStringLiteral("$64,000.50 2.35% | $3,200.25"));
    }

    // Starts offline with polling on, and the markets answer 503, so the offline title is the
    // first one drawn.
    void offlineTitleStaysUntilTheNextPublication() {
        m_market->setMarkets(markets(), 503);
        // Coming back online starts the poll timer, whose first tick asks for the markets.
        launch(false, true);
        QTRY_COMPARE(item()->title(), StatusBarTitle::offlineTitle());
        QVERIFY(!item()->image().has_value());
        QCOMPARE(item()->length(), TextMeasure::titleWidth(StatusBarTitle::offlineTitle()));

        // Back online: the flag turns true at once, the title only with the markets answer.
        m_market->setReply(FakeMarketService::marketsPath,
                           FakeHttpService::Reply{200, markets(), "application/json",
                                                  std::chrono::milliseconds(300)});
        // The markets reply above is delayed 300 ms, so right after the flag turns true the title
        // can still be seen as offline.
        m_market->setProbeOnline(true);
        m_dataCenter->connectivity()->checkConnectivity();
        QTRY_VERIFY(m_dataCenter->netwoarkAvailable());
        QCOMPARE(item()->title(), StatusBarTitle::offlineTitle());
        QTRY_COMPARE(item()->title(), QStringLiteral("BTC $64,000.50"));
    }

    // The mouse monitor is installed once at launch, stays installed while the popup is open and
    // is removed when it closes; only the opening counts as a usage event.
    void toggleOpensThenCloses() {
        launch();
        QCOMPARE(m_mouse->installedCount(), 1);
        QCOMPARE(m_mouse->masks.value(0), quint64(0xA));
        m_delegate->togglePopover();
        QVERIFY(popover()->isShown());
        // The frame is drawn inside the window.
        QCOMPARE(popover()->frameGeometry().size(), QSize(400, 600));
        // 400 by 600 less one pixel on each side gives 398 by 598 for the content.
        QCOMPARE(popover()->content()->size(), QSize(398, 598));
        QCOMPARE(m_mouse->installedCount(), 1);
        m_delegate->togglePopover();
        QVERIFY(!popover()->isShown());
        QCOMPARE(m_mouse->installedCount(), 0);
        QCOMPARE(m_usage->events, QStringList{"Show Popover"});
    }

    void buttonActionToggles() {
        launch();
        // The click carries the button's rectangle, whose centre x is (300 + 323) / 2 = 311; the
        // popup must be centred there to within 1 px and must start below the 24 px button.
        item()->click(QRect(300, 0, 24, 24));
        QVERIFY(popover()->isShown());
        // Under the button, centred on it.
        QVERIFY(qAbs(popover()->geometry().center().x() - QRect(300, 0, 24, 24).center().x()) <= 1);
        QVERIFY(popover()->geometry().top() > 24);
        item()->click(QRect(300, 0, 24, 24));
        QVERIFY(!popover()->isShown());
        QCOMPARE(m_usage->events, QStringList{"Show Popover"});
    }

    void outsideClickClosesAndStopsTheMonitor() {
        launch();
        // Closed: a click elsewhere changes nothing.
        m_mouse->clickElsewhere();
        QVERIFY(!popover()->isShown());
        QCOMPARE(m_mouse->installedCount(), 1);

        m_delegate->togglePopover();
        m_mouse->clickElsewhere();
        QVERIFY(!popover()->isShown());
        QCOMPARE(m_mouse->installedCount(), 0);
        QVERIFY(!m_delegate->eventMonitor()->isInstalled());
    }

    // A panel that acts on the release activates the item after the press that closed the popup
    // (the popup took that press): within the interval it is the same click and leaves the popup
    // closed. A closing by the focus moving elsewhere is no press.
    void activationAfterAnOutsidePress_data() {
        // press chooses an outside press or a focus move as the cause of the closing, after is the
        // time in ms before the item is clicked again, and opens is whether that click opens the
        // popup.
        QTest::addColumn<bool>("press");
        QTest::addColumn<int>("after");
        QTest::addColumn<bool>("opens");
        QTest::newRow("at once") << true << 0 << false;
        QTest::newRow("just inside the interval") << true << 399 << false;
        // The interval ends at 400 ms: 399 ms still counts as the same click, while 400 ms opens
        // the popup.
        QTest::newRow("after the interval") << true << 400 << true;
        QTest::newRow("closed by the focus moving") << false << 0 << true;
    }

    void activationAfterAnOutsidePress() {
        QFETCH(bool, press);
        QFETCH(int, after);
        QFETCH(bool, opens);
        launch();
        item()->click(QRect(300, 0, 24, 24));
        QVERIFY(popover()->isShown());
        if (press)
            m_mouse->clickElsewhere();
        else
            m_delegate->closeOnOutsideClick(std::nullopt);
        QVERIFY(!popover()->isShown());

        // The manual clock moves only when told to, so the interval is measured exactly, with no
        // real waiting.
        m_clock.advance(std::chrono::milliseconds(after));
        item()->click(QRect(300, 0, 24, 24));
        QCOMPARE(popover()->isShown(), opens);
        // Only that one activation: the next click toggles as ever.
        item()->click(QRect(300, 0, 24, 24));
        QCOMPARE(popover()->isShown(), !opens);
    }

    // showPopover repeated four times keeps a single monitor; unlike togglePopover, it records no
    // usage event.
    void repeatedOpeningKeepsOneMonitor() {
        launch();
        for (int i = 0; i < 4; ++i) {
            m_delegate->showPopover();
            QCOMPARE(m_mouse->installedCount(), 1);
        }
        m_delegate->closePopover();
        QCOMPARE(m_mouse->installedCount(), 0);
        QVERIFY(m_usage->events.isEmpty());
    }

    // Starts offline with every request failing, then checks which requests each opening sends.
    void eachOpeningRefreshesEvenOffline() {
        m_market->setMarkets(markets(), 503);
        launch(false);
        QTRY_VERIFY(!m_dataCenter->netwoarkAvailable());
        const auto count = [this](const char *path) {
            return m_market->requestCount(QString::fromLatin1(path));
        };
        // The counts are taken after launch, so only the requests sent by openings are compared.
        const int before = m_market->marketsRequestCount();
        const int ratesBefore = m_rateFetches;
        QCOMPARE(count("/api/v3/search"), 0);
        QCOMPARE(count("/api/v3/exchanges"), 0);
        m_delegate->togglePopover();
        QTRY_COMPARE(m_market->marketsRequestCount(), before + 1);
        QTRY_COMPARE(count("/api/v3/search"), 1);
        QTRY_COMPARE(count("/api/v3/exchanges"), 1);
        // The rate fetcher only counts its calls, so one more call means the opening asked for
        // rates.
        QCOMPARE(m_rateFetches, ratesBefore + 1);

        // Still missing: asked for again at the next opening.
        m_delegate->togglePopover();
        m_delegate->togglePopover();
        QTRY_COMPARE(m_market->marketsRequestCount(), before + 2);
        QTRY_COMPARE(count("/api/v3/search"), 2);
        QTRY_COMPARE(count("/api/v3/exchanges"), 2);
        QCOMPARE(m_rateFetches, ratesBefore + 2);

        // All held: only the markets.
        exchangeRate() = ExchangeRateModel{};
        // With a rate, a catalogue and an exchange all held, an opening asks only for the markets.
        coinList() = {std::make_shared<CoinSearchModel>()};
        exchanges() = {Exchange{}};
        m_delegate->togglePopover();
        m_delegate->togglePopover();
        QTRY_COMPARE(m_market->marketsRequestCount(), before + 3);
        QCOMPARE(count("/api/v3/search"), 2);
        QCOMPARE(count("/api/v3/exchanges"), 2);
        QCOMPARE(m_rateFetches, ratesBefore + 2);
    }

    void reanchorsAWiderTitle() {
        // Counts redraws: a poll's redraw, computed against the same old length, would anchor
        // once more.
        launch();
        QTRY_COMPARE(item()->title(), QStringLiteral("BTC $64,000.50"));
        // Sets the old length to 100 before the popup opens, which gives the later widths their
        // base.
        m_width = 100;
        m_delegate->refreshStatusBar();
        QTRY_COMPARE(item()->length(), 100.0);
        int published = 0;
        Cancellable publications =
            m_dataCenter->statusbar_coins.subscribe([&](const CoinMap &) { ++published; });
        // Cleared after subscribing, so a call made while subscribing is not counted.
        published = 0;
        m_delegate->togglePopover();
        // Opening asks for the markets once: that redraw is done before the counting starts.
        QTRY_COMPARE(published, 1);
        QSignalSpy anchored(popover(), &PopoverWindow::anchored);

        m_width = 120; // exactly 1.2 times: stays
        m_delegate->refreshStatusBar();
        QTRY_COMPARE(item()->length(), 120.0);
        QCOMPARE(anchored.count(), 0);

        m_width = 145; // more than 1.2 x 120
        m_delegate->refreshStatusBar();
        // 145 is more than 1.2 × 120 = 144, so the open popup is anchored exactly once. Anchoring
        // again records no new opening and leaves the single monitor as it is.
        QTRY_COMPARE(anchored.count(), 1);
        QCOMPARE(item()->length(), 145.0);
        QCOMPARE(m_usage->events, QStringList{"Show Popover"});
        QCOMPARE(m_mouse->installedCount(), 1);

        // A closed popup is never shown by a redraw.
        m_delegate->togglePopover();
        // A closed popup: the length still changes to 1000, but nothing is anchored and the popup
        // stays hidden.
        m_width = 1000;
        m_delegate->refreshStatusBar();
        QTRY_COMPARE(item()->length(), 1000.0);
        QVERIFY(!popover()->isShown());
        QCOMPARE(anchored.count(), 1);
    }

    void shortcutsActOnRelease() {
        // Stored before launch, so the delegate grabs the key at start-up; each release then
        // toggles the popup.
        DefaultsStore::standard()->setValue("shortcut_togglePopover", ctrlAltKStored);
        launch();
        QCOMPARE(m_keys->grabbed, QList<QKeyCombination>{ctrlAltK});
        m_keys->release(ctrlAltK);
        QVERIFY(popover()->isShown());
        m_keys->release(ctrlAltK);
        QVERIFY(!popover()->isShown());
        QCOMPARE(m_usage->events, QStringList{"Show Popover"});
    }

    // With no preferred exchange, the shortcut logs its event once and opens no page and no popup.
    void jumpTradeWithoutExchangeOnlyLogs() {
        DefaultsStore::standard()->setValue("shortcut_jumpTrade", ctrlAltKStored);
        launch();
        LogCapture log;
        m_keys->release(ctrlAltK);
        // The count is of the event name with its quotes, exactly as the log line holds it.
        QCOMPARE(log.count("\"Jump to webpage\""), 1);
        QVERIFY(m_opener.opened.isEmpty());
        QVERIFY(!popover()->isShown());
    }

    void jumpTradeOpensThePreferredExchange() {
        Exchange exchange;
        exchange.id = QStringLiteral("kraken");
        exchange.url = QStringLiteral("https://www.kraken.com/");
        m_tickerSettings.setPreferredExchange(exchange);
        DefaultsStore::standard()->setValue("shortcut_jumpTrade", ctrlAltKStored);
        launch();
        LogCapture log;
        m_keys->release(ctrlAltK);
        QCOMPARE(log.count("\"Jump to webpage\""), 1);
        QCOMPARE(m_opener.opened, QList<QUrl>{QUrl("https://www.kraken.com/")});
    }

    // With no shortcut stored, launch grabs no keys at all.
    void nothingRecordedGrabsNothing() {
        launch();
        QVERIFY(m_keys->grabbed.isEmpty());
    }

    // The controller is made once and then returned again; the panes come in this order, and each
    // of the first two holds one recorder, for its own shortcut.
    void settingsWindowIsMadeOnceWithItsPanes() {
        launch();
        SettingsWindowController *window = m_delegate->settingsWindowController();
        QCOMPARE(m_delegate->settingsWindowController(), window);
        QCOMPARE(window->paneIdentifiers(), QStringList({"general", "exchange", "about"}));
        const auto recorder = [window](const QString &pane) {
            const auto *found = window->paneView(pane)->findChild<ShortcutRecorder *>();
            // An empty name when the pane holds no recorder, so the comparison fails instead of
            // the test crashing.
            return found ? found->name() : QString();
        };
        QCOMPARE(recorder(QStringLiteral("general")), ShortcutName::togglePopover);
        QCOMPARE(recorder(QStringLiteral("exchange")), ShortcutName::jumpTrade);
        const auto *about = qobject_cast<AboutView *>(window->paneView(QStringLiteral("about")));
        QVERIFY(about);
        QCOMPARE(about->addressButton()->text(), ProductLinks::webAddress().toString());
        // The feedback button opens a mailto link through the URL opener, not a real mail program.
        about->feedbackButton()->click();
        QCOMPARE(m_opener.opened.last(),
                 QUrl(QStringLiteral("mailto:") + ProductLinks::feedbackMail()));
        window->showWindow();
        // A window opened for the first time selects the general pane.
        QCOMPARE(window->selectedPane(), QStringLiteral("general"));
        window->close();
    }

    // The entry file is written and removed as the setting changes, with no relaunch; its Exec
    // line holds the path that launch gave.
    void loginItemFollowsTheSetting() {
        SettingsKeys::launchWhenLogin().setValue(true);
        launch();
        QVERIFY(QFile::exists(loginEntry()));
        SettingsKeys::launchWhenLogin().setValue(false);
        QVERIFY(!QFile::exists(loginEntry()));
        SettingsKeys::launchWhenLogin().setValue(true);
        QFile entry(loginEntry());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QVERIFY(entry.readAll().contains("\nExec=/usr/bin/quillmore\n"));
    }

    // The stored value reaches the usage reporter with both services, and no log line during
    // launch and the first title contains it.
    void usageReportingGetsTheSecretAndBothServices() {
        DefaultsStore::standard()->setValue("usage_reporting_secret", "0f3c-secret");
        LogCapture log;
        launch();
        QCOMPARE(m_usage->secret, QStringLiteral("0f3c-secret"));
        QCOMPARE(m_usage->services,
                 (QList<UsageReporting::Service>{UsageReporting::Service::Analytics,
                                                 UsageReporting::Service::Crashes}));
        QTRY_COMPARE(item()->title(), QStringLiteral("BTC $64,000.50"));
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains("0f3c-secret"), qPrintable(line));
    }

    // One launch is counted and a first-launch date is stored, but no review is requested yet.
    void startUpCountsALaunch() {
        launch();
        QCOMPARE(DefaultsStore::standard()->storedValue("AppReviewLaunches").toLongLong(), 1);
        QVERIFY(DefaultsStore::standard()->contains("AppReviewFirstLaunchDate"));
        QCOMPARE(m_fakes.reviewRequests, 0);
    }

    // The mirror file is removed first, so after one setting change it must hold the changed value
    // together with update_frequency at 5, which the test never set.
    void startUpStartsTheSettingsMirror() {
        const QString path = KeyValueFile::cloudSettingsPath();
        QFile::remove(path);
        launch();
        QCOMPARE(m_fakes.cloudDefaults->prefix(), std::optional<QString>(QString()));
        SettingsKeys::fiatCurrency().setValue(QStringLiteral("EUR"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject cloud = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(cloud.value("fiat_currency"), QJsonValue("EUR"));
        QCOMPARE(cloud.value("update_frequency"), QJsonValue(5));
    }

    // A second call to applicationDidFinishLaunching adds no monitor and counts no second launch.
    void startUpRunsOnce() {
        launch();
        m_delegate->applicationDidFinishLaunching();
        QCOMPARE(m_mouse->installedCount(), 1);
        QCOMPARE(DefaultsStore::standard()->storedValue("AppReviewLaunches").toLongLong(), 1);
    }
};

QTEST_MAIN(TestAppDelegate)
#include "tst_appdelegate.moc"
