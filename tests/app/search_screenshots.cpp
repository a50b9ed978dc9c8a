// Not a test: draws the popup's search mode and the coin-detail window with the fake market data
// into PNG files (the README's pictures).
// Usage: quillmore-search-screenshots <folder> [font files...]
#include "FakeCatalogue.h"
#include "FakeHttpService.h"
#include "FakeMarketData.h"
#include "FakePriceSources.h"
#include "TestEnvironment.h"
#include "market/DataCenter.h"
#include "market/MarketLists.h"
#include "platform/DefaultsStore.h"
#include "platform/desktop/ImageLoader.h"
#include "settings/TickerSettings.h"
#include "views/CoinDetailWindow.h"
#include "views/PopoverView.h"
#include "views/SearchBar.h"
#include "views/SearchRow.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QNetworkAccessManager>
#include <QStyleFactory>
#include <QTest>
#include <QTextStream>
#include <QToolButton>

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Fusion rather than the desktop's own style, so the pictures do not depend on the machine
    // they are made on.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    if (argc < 2) {
        QTextStream(stderr) << "usage: quillmore-search-screenshots <folder>\n";
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // Each argument after the folder is a font file for this process only; a file that fails to
    // load is passed over, since the result is not checked.
    for (int i = 2; i < argc; ++i)
        QFontDatabase::addApplicationFont(QString::fromLocal8Bit(argv[i]));
    TestEnvironment::isolateSettings();

    FakeMarketService service;
    if (!service.start())
        return 1;
    service.setProbeOnline(true);
    serveDefaultFavorites(service);
    serveCatalogue(service);
    QNetworkAccessManager network;
    DataCenter center(service.dataCenterServices(&network));
    TickerSettings settings;
    FakePriceSources prices;
    ImageLoader images(&network, QDir::temp().filePath(QStringLiteral("quillmore-shots-cache")));
    PopoverView::Context context;
    context.images = &images;
    PopoverView view(&center, &prices, &settings, context);
    // The bar and the row delegate are installed into the view here before it is shown; the bar is
    // kept so that keys can be typed into it below.
    SearchBar *bar = SearchBar::installIn(&view, &center);
    SearchRow::installIn(&view, &center, {}, &images);
    view.resize(PopoverView::contentWidth, PopoverView::contentHeight);
    view.show();
    // The eight favourites first, then the catalogue; either wait ending after ten seconds gives
    // exit code 1 with no picture written.
    if (!QTest::qWaitFor([&] { return center.favoriteCoins().size() == 8; }, 10000))
        return 1;
    center.fetchSearchList();
    // Waits for exactly four catalogue entries; any other count, fewer or more, ends the run after
    // ten seconds.
    if (!QTest::qWaitFor([&] { return coinList().size() == 4; }, 10000))
        return 1;

    // Grabs at once, with no wait; the code before each call does its own waiting. A failed save
    // is only printed, and the run still returns 0.
    const auto save = [&folder](QWidget &widget, const QString &name) {
        const QString path = folder.filePath(name);
        if (!widget.grab().save(path))
            QTextStream(stderr) << "could not write " << path << "\n";
        else
            QTextStream(stdout) << path << "\n";
    };

    // The search button enters search mode, and typing "t" into the bar must then give at least
    // two results.
    QTest::mouseClick(view.searchButton(), Qt::LeftButton);
    QTest::keyClicks(bar, QStringLiteral("t"));
    if (!QTest::qWaitFor([&] { return center.searchResultsWrapper().size() >= 2; }, 10000))
        return 1;
    view.grab(); // starts the thumbnails' downloads
    // Gives the thumbnails, whose downloads the grab above started, 800 ms to arrive before the
    // picture.
    QTest::qWait(800);
    save(view, QStringLiteral("popup-search.png"));

    AboutTokenView::Context about;
    about.image = [&images](const QUrl &url, const QSize &size) {
        return images.circleImage(url, size, 1.0);
    };
    CoinDetailWindow window(&center, DefaultsStore::standard(), about);
    CoinPtr bitcoin;
    // Keeps the last favourite whose id is bitcoin; the loop does not stop at its first match.
    for (const CoinPtr &coin : center.favoriteCoins())
        if (coin->id == QStringLiteral("bitcoin"))
            bitcoin = coin;
    window.showAboutToken(bitcoin);
    // Waits on the data center holding a coin detail, rather than on the view's loading state.
    if (!QTest::qWaitFor([&] { return center.coin_detail().has_value(); }, 10000))
        return 1;
    QTest::qWait(300);
    window.aboutView()->refreshImage();
    // The window is fitted to its content, then sized to the about view's hint plus 2 px in each
    // direction: a hint of 400 by 300 gives a window of 402 by 302.
    window.window()->adjustSize();
    window.window()->resize(window.aboutView()->sizeHint() + QSize(2, 2));
    QTest::qWait(300);
    save(*window.window(), QStringLiteral("coin-detail.png"));
    // 0 even when a save failed, since save only prints its failures.
    return 0;
}
