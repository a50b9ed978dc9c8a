// Not a test: draws the popup, its search mode, the coin-detail window and the settings window
// with the fake market data into PNG files (the README's pictures).
// Usage: quillmore-screenshots <folder> [font files...] (for example a colour emoji font)
#include "FakeCatalogue.h"
#include "FakeHttpService.h"
#include "FakeMarketData.h"
#include "FakePriceSources.h"
#include "FakeShortcutBackend.h"
#include "TestEnvironment.h"
#include "market/DataCenter.h"
#include "market/MarketLists.h"
#include "platform/ConnectivityMonitor.h"
#include "platform/DefaultsStore.h"
#include "platform/desktop/GlobalShortcuts.h"
#include "platform/desktop/ImageLoader.h"
#include "platform/desktop/ShortcutRecorder.h"
#include "settings/SettingsKeys.h"
#include "settings/TickerSettings.h"
#include "settings_panes/PaneIdentifier.h"
#include "settings_panes/PreferencePanes.h"
#include "settings_panes/PreferencesStyle.h"
#include "views/CoinDetailWindow.h"
#include "views/PopoverView.h"
#include "views/SearchBar.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QJsonDocument>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTextStream>
#include <QToolButton>

namespace {

// Only the roles set here change from a default palette; the rest keep their defaults, and
// shootPopup puts the style's standard palette back after its dark pictures.
QPalette darkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(40, 40, 43));
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, QColor(32, 32, 35));
    p.setColor(QPalette::AlternateBase, QColor(45, 45, 48));
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, QColor(50, 50, 53));
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Mid, QColor(70, 70, 74));
    p.setColor(QPalette::Highlight, QColor(10, 95, 200));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

// Writes the widget's picture into the folder and names the file on standard output.
class Camera {
public:
    explicit Camera(const QDir &folder)
        : m_folder(folder) {}

    // Waits 300 ms, then grabs and saves; a failed save sets m_failed, so main can still exit with
    // 1 after every picture has been tried. The callers here ignore the returned value.
    bool shoot(QWidget &widget, const QString &name) {
        QTest::qWait(300); // transitions
        const QString path = m_folder.filePath(name);
        if (!widget.grab().save(path)) {
            QTextStream(stderr) << "could not write " << path << "\n";
            m_failed = true;
            return false;
        }
        QTextStream(stdout) << path << "\n";
        return true;
    }
    // True when at least one save has failed during the run.
    bool failed() const { return m_failed; }

private:
    QDir m_folder;
    // Only ever set to true, never reset, so a single failed picture marks the whole run as
    // failed.
    bool m_failed = false;
};

// Waits for a condition, saying which one failed.
bool waitFor(const std::function<bool()> &condition, const char *what) {
    // Gives each condition ten seconds; the message names the step, so a run that ends with 1 says
    // which wait stopped it.
    if (QTest::qWaitFor(condition, 10000))
        return true;
    QTextStream(stderr) << "gave up waiting for " << what << "\n";
    return false;
}

// The popup, its search mode and the coin-detail window.
bool shootPopup(Camera &camera, FakeMarketService &service, DataCenter &center,
                ImageLoader &images) {
    // Settings and prices live only for this call; the view, declared after them, is destroyed
    // before them, so it never outlives what it reads.
    TickerSettings settings;
    FakePriceSources prices;
    PopoverView::Context context;
    context.images = &images;
    PopoverView view(&center, &prices, &settings, context);
    // Taken before the view is shown; the search mode below types into this bar.
    SearchBar *bar = view.searchBar();
    view.resize(PopupMetrics::contentWidth, PopupMetrics::contentHeight);
    view.show();
    // All eight favourites must be in before anything is drawn, or else the function returns false
    // and no popup picture is written.
    if (!waitFor([&] { return center.favoriteCoins().size() == 8; }, "the favourites"))
        return false;
    // Logos: one paint starts the downloads, then wait for them.
    view.grab();
    QTest::qWait(500);

    // The four pictures cover both sparkline settings in both palettes, with one setting changed
    // between shots.
    SettingsKeys::showSparkline().setValue(false);
    camera.shoot(view, QStringLiteral("popup-light.png"));
    SettingsKeys::showSparkline().setValue(true);
    camera.shoot(view, QStringLiteral("popup-light-sparklines.png"));
    QApplication::setPalette(darkPalette());
    camera.shoot(view, QStringLiteral("popup-dark-sparklines.png"));
    SettingsKeys::showSparkline().setValue(false);
    camera.shoot(view, QStringLiteral("popup-dark.png"));
    QApplication::setPalette(QApplication::style()->standardPalette());

    // The catalogue is asked for explicitly, and typing waits until coinList holds at least one
    // entry.
    center.fetchSearchList();
    if (!waitFor([] { return !coinList().isEmpty(); }, "the catalogue"))
        return false;
    // The search button enters search mode; typing "t" must then give at least two results. The
    // same button is clicked again further down to leave search mode, so the later pictures show
    // the favourites list.
    QTest::mouseClick(view.searchButton(), Qt::LeftButton);
    QTest::keyClicks(bar, QStringLiteral("t"));
    if (!waitFor([&] { return center.searchResultsWrapper().size() >= 2; }, "the search results"))
        return false;
    view.grab(); // starts the thumbnails' downloads
    QTest::qWait(800);
    camera.shoot(view, QStringLiteral("popup-search.png"));
    QTest::mouseClick(view.searchButton(), Qt::LeftButton);

    AboutTokenView::Context about;
    // Logos in the detail window come through the same image loader as the popup's, at the size
    // the view asks for.
    about.image = [&images](const QUrl &url, const QSize &size) {
        return images.circleImage(url, size, 1.0);
    };
    CoinDetailWindow window(&center, DefaultsStore::standard(), about);
    // Keeps the last favourite whose id is bitcoin; the loop does not stop at its first match.
    CoinPtr bitcoin;
    for (const CoinPtr &coin : center.favoriteCoins())
        if (coin->id == QStringLiteral("bitcoin"))
            bitcoin = coin;
    window.showAboutToken(bitcoin);
    // The detail must finish loading before the picture is taken; the wait that follows lets the
    // logo arrive before the image is redrawn.
    if (!waitFor([&] { return !window.aboutView()->isLoading(); }, "the coin detail"))
        return false;
    QTest::qWait(300);
    window.aboutView()->refreshImage();
    // The grab is of the top-level window that holds the about view, not of the view alone, so the
    // picture shows the whole window.
    camera.shoot(*window.window(), QStringLiteral("coin-detail.png"));

    // Comes last because it leaves the service down: the probe goes offline, the markets answer
    // 503 and a connectivity check is forced, until the popup shows its banner.
    service.setProbeOnline(false);
    service.setMarkets("down", 503);
    center.connectivity()->checkConnectivity();
    if (!waitFor([&] { return view.isBannerShown(); }, "the offline banner"))
        return false;
    camera.shoot(view, QStringLiteral("popup-offline.png"));
    return true;
}

// The settings window: each pane in the toolbar style, then the segmented style.
bool shootSettings(Camera &camera, GlobalShortcuts &shortcuts) {
    // Every source the panes read is filled in here, so that no pane reaches the network or a real
    // desktop service.
    TickerSettings tickerSettings;
    PaneSources sources;
    sources.store = DefaultsStore::standard();
    sources.tickerSettings = &tickerSettings;
    // Fixed rates for three currencies, returned with success set, so that the currency choice has
    // entries.
    sources.rates = [] {
        ExchangeRateModel rates;
        rates.success = true;
        rates.rates = {{QStringLiteral("USD"), 1.0F},
                       {QStringLiteral("EUR"), 0.92F},
                       {QStringLiteral("GBP"), 0.79F}};
        return std::optional<ExchangeRateModel>(rates);
    };
    // A single exchange made from fixed JSON; the same list also supplies the preferred exchange
    // set below, through constFirst.
    sources.exchanges = [] {
        return QList<Exchange>{Exchange::fromJson(*JsonMap::parseObject(
            R"({"id":"binance","name":"Binance","url":"https://www.binance.com/"})"))};
    };
    // Every recorder a pane asks for works on the GlobalShortcuts passed in from main, which is
    // the object that receives the shortcut set below.
    sources.makeShortcutRecorder = [&shortcuts](const QString &name, QWidget *parent) {
        return new ShortcutRecorder(&shortcuts, name, parent);
    };
    sources.productAddress = QStringLiteral("https://quillmore.example");
    sources.feedbackAddress = QStringLiteral("feedback@quillmore.example");
    sources.version = QStringLiteral("0.1.0");
    // Written before any window is made, so the panes show the euro as the chosen currency.
    SettingsKeys::fiatCurrency().setValue(QStringLiteral("EUR"));
    // Control+Alt+K, as a user would record it.
    shortcuts.setShortcut(
        ShortcutName::togglePopover,
        GlobalShortcuts::parse(QStringLiteral(R"({"carbonKeyCode":40,"carbonModifiers":6144})")));
    tickerSettings.setPreferredExchange(sources.exchanges().constFirst());

    // Each pass writes the style before it makes a new window for it. Style 0 gives one picture
    // per pane; style 1 gives a single picture of the window as it opens.
    for (const qint64 style : {qint64(0), qint64(1)}) {
        DefaultsStore::standard()->setValue(PreferencesStyles::key, style);
        const auto window = PreferencePanes::makeWindowController(sources);
        window->showWindow();
        if (style == 1) {
            camera.shoot(*window, QStringLiteral("settings-segmented.png"));
            continue;
        }
        const std::pair<QString, QString> panes[] = {
            {PaneIdentifier::general(), QStringLiteral("settings-general.png")},
            {PaneIdentifier::exchange(), QStringLiteral("settings-exchange.png")},
            {PaneIdentifier::about(), QStringLiteral("settings-about.png")},
        };
        for (const auto &[pane, file] : panes) {
            window->select(pane);
            camera.shoot(*window, file);
        }
    }
    // Always true: any failed picture is recorded by the camera and checked in main instead.
    return true;
}

} // namespace

int main(int argc, char *argv[]) {
    // Set before the QApplication is made, which reads the platform when it starts.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Fusion rather than the desktop's own style, so the pictures do not depend on the machine
    // they are made on.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    if (argc < 2) {
        QTextStream(stderr) << "usage: quillmore-screenshots <folder> [font files...]\n";
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    for (int i = 2; i < argc; ++i)
        QFontDatabase::addApplicationFont(QString::fromLocal8Bit(argv[i]));
    TestEnvironment::isolateSettings();
    // Amounts as a US-English user sees them, whatever the machine's locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    FakeMarketService service;
    if (!service.start())
        return 1;
    service.setProbeOnline(true);
    serveDefaultFavorites(service);
    // With no count given, only the default catalogue is served, which is what the search picture
    // types into.
    serveCatalogue(service);
    QNetworkAccessManager network;
    DataCenter center(service.dataCenterServices(&network));
    ImageLoader images(&network, QDir::temp().filePath(QStringLiteral("quillmore-shots-cache")));
    // A fake backend, so recording and showing a shortcut grabs no real keys on the machine.
    auto backend = std::make_unique<FakeShortcutBackend>();
    GlobalShortcuts shortcuts(DefaultsStore::standard(), std::move(backend));

    Camera camera(folder);
    // Settings come first. Because of ||, the popup is shot only if shootSettings returns true,
    // which it always does, so both run every time.
    if (!shootSettings(camera, shortcuts) || !shootPopup(camera, service, center, images))
        return 1;
    // 1 if any single picture could not be written, even though every step finished.
    return camera.failed() ? 1 : 0;
}
