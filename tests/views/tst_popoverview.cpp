/*
 * Exercises the favourites popup against a fake market service: its size and layout, the header
 * and menu icons, the more and row menus with the requests they emit, reordering, the change
 * signals of the favourites and search-result models, logos, the offline banner, the search field,
 * sharing, quitting and accessibility. Most tests call start(), which stores the favourites and
 * pinned ids, serves market records for them, waits until the data center publishes those
 * favourites and then builds a popup whose every request is recorded by name in m_calls. init()
 * resets the store, the recorded calls and opened links and sets the probe online; cleanup()
 * destroys the popup before the settings and data center it points into.
 */
#include "FakeHttpService.h"
#include "FakeNotificationService.h"
#include "LogCapture.h"
#include "RecordIds.h"
#include "RecordingUrlOpener.h"
#include "TestEnvironment.h"
#include "TestPriceSources.h"
#include "TinyPng.h"
#include "app/ProductLinks.h"
#include "app/ShareActions.h"
#include "market/DataCenter.h"
#include "platform/ConnectivityMonitor.h"
#include "platform/dbus/DesktopNotifications.h"
#include "platform/desktop/ImageLoader.h"
#include "settings/SettingsKeys.h"
#include "settings/TickerSettings.h"
#include "views/CoinRow.h"
#include "views/FavoritesListView.h"
#include "views/FavoritesModel.h"
#include "views/NotificationView.h"
#include "views/PopoverView.h"
#include "views/SearchBar.h"
#include "views/SearchResultsModel.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// A markets answer: symbol = the id's first three letters, a price and a change for each.
QJsonArray marketEntries(const QStringList &ids, double price = 1.5) {
    // Every entry has the same price (1.5 unless given) and a 2.5 % change, so "aaa" gets the
    // symbol "aaa" and "bitcoin" gets "bit", which the menus show upper-cased as "About BIT".
    QJsonArray array;
    for (const QString &id : ids) {
        array.append(QJsonObject{{"id", id},
                                 {"symbol", id.left(3)},
                                 {"name", id},
                                 {"current_price", price},
                                 {"price_change_percentage_24h", 2.5}});
    }
    return array;
}

QByteArray markets(const QStringList &ids) {
    // Compact JSON of the entries at the default price, ready to hand to the fake service as the
    // markets reply.
    return QJsonDocument(marketEntries(ids)).toJson(QJsonDocument::Compact);
}

// The menu as texts: a separator is "-", a submenu "Title>" followed by its items and "<".
QStringList texts(const QMenu &menu) {
    // Submenus are flattened in place by recursion, so "Recommend>" is followed by its three items
    // and then "<" before the rest of the outer menu continues.
    QStringList result;
    for (QAction *action : menu.actions()) {
        if (action->isSeparator()) {
            result.append(QStringLiteral("-"));
        } else if (action->menu()) {
            result.append(action->text() + QLatin1Char('>'));
            result.append(texts(*action->menu()));
            result.append(QStringLiteral("<"));
        } else {
            result.append(action->text());
        }
    }
    return result;
}

// Depth-first search by exact text, going into submenus; the first match wins, and nullptr comes
// back when no item of any depth has that text.
QAction *actionNamed(const QMenu &menu, const QString &text) {
    for (QAction *action : menu.actions()) {
        if (action->text() == text)
            return action;
        if (action->menu())
            if (QAction *inner = actionNamed(*action->menu(), text))
                return inner;
    }
    return nullptr;
}

// The colours of an icon's fully covered pixels, as drawn for a 15 x 15 button.
QSet<QRgb> opaqueColours(const QIcon &icon) {
    // Pixels with any transparency are left out, so antialiased edges blended with the background
    // add no colours; an icon drawn in one colour gives a set of exactly one element.
    const QImage image =
        icon.pixmap(QSize(15, 15)).toImage().convertToFormat(QImage::Format_ARGB32);
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                colours.insert(image.pixel(x, y));
    return colours;
}

// Runs the event loop until every event posted before this call is handled.
void handlePostedEvents() {
    // A zero-time timer fires only after the events already queued have been handled, so spinning
    // the loop until the flag is set handles them too; the calling test fails if it never fires
    // within QTRY's timeout.
    bool reached = false;
    QTimer::singleShot(0, [&reached] { reached = true; });
    QTRY_VERIFY(reached);
}

// A search result whose symbol is "c" and the id's number, named after the id unless named.
SearchWrapper searchResult(const QString &id, const QString &name = {}) {
    // For "coin3", mid(4) keeps "3": the symbol is "c3" and the name "Coin 3", which the model
    // reads aloud as "C3 Coin 3".
    CoinSearchModel::Fields fields;
    fields.id = id;
    fields.symbol = QStringLiteral("c") + id.mid(4);
    fields.name = name.isEmpty() ? QStringLiteral("Coin ") + id.mid(4) : name;
    return SearchWrapper{std::make_shared<CoinSearchModel>(fields), id};
}

Exchange binance() {
    // An exchange parsed from a fixed JSON object; the more menu's "Open" item takes its name from
    // it and the opener receives its url.
    return Exchange::fromJson(*JsonMap::parseObject(
        R"({"id":"binance","name":"Binance","url":"https://www.binance.com/"})"));
}

} // namespace

// Members are declared so that the fake service, network manager, price sources and opener outlive
// the data center, settings and popup built on them; those three are also reset explicitly in
// cleanup, popup first.
class TestPopoverView : public QObject {
    Q_OBJECT

private:
    FakeMarketService m_service;
    QNetworkAccessManager m_network;
    TestPriceSources m_sources;
    RecordingUrlOpener m_opener;
    // Names of the popup's requests in the order they were emitted, filled by recordRequests and
    // cleared in init().
    QStringList m_calls;
    std::unique_ptr<DataCenter> m_center;
    std::unique_ptr<TickerSettings> m_settings;
    std::unique_ptr<PopoverView> m_view;

    // New records of the favourites: the markets answer these entries to a request.
    void answerMarkets(const QJsonArray &entries) {
        m_service.setMarkets(QJsonDocument(entries).toJson(QJsonDocument::Compact));
        int published = 0;
        const Cancellable token = m_center->favoriteCoins.subscribe(
            [&published](const QList<CoinPtr> &) { ++published; });
        // The count goes back to zero after subscribing, which discards any call made while
        // subscribing; only the publication the update triggers is then counted.
        published = 0;
        m_center->update_featured_coins();
        QTRY_COMPARE(published, 1);
    }

    // Only the url opener is set; rowsShowTheirLogos adds an image loader to its own copy of this
    // context.
    PopoverView::Context context() {
        PopoverView::Context c;
        c.urlOpener = &m_opener;
        return c;
    }

    // Every request of the popup to the application, recorded by name.
    void recordRequests(PopoverView &view) {
        // Each connection has this test object as its context, so Qt drops it when either the
        // popup or the test object is destroyed.
        const auto record = [this, &view](auto signal, const QString &name) {
            connect(&view, signal, this, [this, name] { m_calls.append(name); });
        };
        record(&PopoverView::preferencesRequested, QStringLiteral("openPreferences"));
        record(&PopoverView::rateRequested, QStringLiteral("rateApp"));
        record(&PopoverView::copyLinkRequested, QStringLiteral("copyShareLink"));
        record(&PopoverView::shareViaEmailRequested, QStringLiteral("shareViaEmail"));
        record(&PopoverView::shareOnTwitterRequested, QStringLiteral("shareOnTwitter"));
        record(&PopoverView::shareOnFacebookRequested, QStringLiteral("shareOnFacebook"));
        record(&PopoverView::closeRequested, QStringLiteral("closePopover"));
        record(&PopoverView::quitRequested, QStringLiteral("quit"));
        // The about request carries the coin, so its id goes into the recorded name, as in "about
        // ethereum".
        connect(&view, &PopoverView::aboutTokenRequested, this, [this](const CoinPtr &coin) {
            m_calls.append(QStringLiteral("about ") + coin->id.value_or(QString()));
        });
    }

    // A data center on the fake service with the favourites' records, and the popup on it.
    PopoverView &start(const QStringList &favorites, const QStringList &pinned,
                       std::optional<PopoverView::Context> c = std::nullopt) {
        // Favourites and pinned ids are stored and the markets reply set before the data center
        // exists, and the popup is built only once the published favourites equal the stored ones.
        SettingsKeys::favoriteCoins().setValue(favorites);
        SettingsKeys::statusbarIds().setValue(pinned);
        m_service.setMarkets(markets(favorites));
        m_center = std::make_unique<DataCenter>(m_service.dataCenterServices(&m_network));
        // QTRY_COMPARE returns from its enclosing function on failure, so it sits in a lambda
        // returning void; in a function returning a reference it could not compile, and a failure
        // is still recorded for the test.
        [&] { QTRY_COMPARE(idsOf(m_center->favoriteCoins()), favorites); }();
        m_settings = std::make_unique<TickerSettings>();
        // A given context replaces the default one as a whole, not field by field.
        m_view = std::make_unique<PopoverView>(m_center.get(), &m_sources, m_settings.get(),
                                               c ? std::move(*c) : context());
        recordRequests(*m_view);
        return *m_view;
    }

    // Searches the currently published favourites by id and returns nullptr when that id has no
    // record.
    CoinPtr coin(const QString &id) const {
        for (const CoinPtr &c : m_center->favoriteCoins())
            if (c->id == id)
                return c;
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase() {
        TestEnvironment::isolateSettings();
        QVERIFY(m_service.start());
        m_service.setProbeOnline(true);
    }

    void init() {
        TestEnvironment::resetStandardStore();
        // Set online again at the start of each test, so one that stops midway with the probe
        // offline does not leave the banner up for the next.
        m_service.setProbeOnline(true);
        m_calls.clear();
        m_opener.opened.clear();
    }

    void cleanup() {
        // Popup first, then settings, then data center: the popup holds pointers to both of the
        // others.
        m_view.reset();
        m_settings.reset();
        m_center.reset();
    }

    void frame() {
        PopoverView &view = start({QStringLiteral("bitcoin")}, {QStringLiteral("bitcoin")});
        // The size hint must already be 400 by 600 before showing, and the shown window must
        // actually take that size.
        QCOMPARE(view.sizeHint(), QSize(400, 600));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.size(), QSize(400, 600));
        QVERIFY(!view.isBannerShown());
        QVERIFY(!view.banner()->isVisible());
    }

    // Header, banner and list stand apart by the layout's default spacing. Catches a stack built
    // without gaps.
    void headerAndListApartByTheDefaultSpacing() {
        PopoverView &view = start({QStringLiteral("bitcoin")}, {QStringLiteral("bitcoin")});
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const int spacing = view.layout()->spacing();
        QVERIFY(spacing > 0);
        const QWidget *header = view.searchButton()->parentWidget();
        const QWidget *lists = view.favoritesView()->parentWidget();
        // A QRect's bottom() is top + height - 1, hence the extra 1: a header ending at 40 and a
        // list starting at 47 leave a gap of 6.
        QCOMPARE(lists->geometry().top() - header->geometry().bottom() - 1, spacing);
    }

    // The "+", "…" and back-arrow images are drawn in the palette's text colour. Catches a fixed
    // grey that nearly disappears on a dark palette.
    void headerIconsInTheTextColour_data() {
        QTest::addColumn<QColor>("window");
        QTest::addColumn<QColor>("text");
        // One light and one dark palette; the dark text colour stands well apart from its window
        // colour, so a grey icon would fail the exact-colour check.
        QTest::newRow("light") << QColor(Qt::white) << QColor(Qt::black);
        QTest::newRow("dark") << QColor(40, 40, 43) << QColor(235, 235, 245);
    }
    void headerIconsInTheTextColour() {
        QFETCH(QColor, window);
        QFETCH(QColor, text);
        PopoverView &view = start({QStringLiteral("bitcoin")}, {QStringLiteral("bitcoin")});
        QPalette palette = view.palette();
        palette.setColor(QPalette::Window, window);
        palette.setColor(QPalette::WindowText, text);
        view.setPalette(palette);
        // Every fully opaque pixel must be exactly the text colour; a one-element set rules out
        // outlines, shading or a second colour.
        const QSet<QRgb> expected{text.rgb()};
        QCOMPARE(opaqueColours(view.searchButton()->icon()), expected);
        QCOMPARE(opaqueColours(view.moreButton()->icon()), expected);
        // Entering search swaps the "+" for the back arrow, which is checked against the same
        // single colour.
        view.toggleSearch();
        QCOMPARE(opaqueColours(view.searchButton()->icon()), expected);
    }

    // The header's images are made once per palette: a data change or a switch of mode reuses
    // them (each new image would be drawn and cached again), a new palette makes new ones.
    void headerIconsMadeOncePerPalette() {
        PopoverView &view = start({QStringLiteral("bitcoin")}, {QStringLiteral("bitcoin")});
        view.show();
        // QIcon::cacheKey identifies the icon's data, so an equal key after a change means the
        // image was reused rather than made again.
        const qint64 plus = view.searchButton()->icon().cacheKey();
        const qint64 more = view.moreButton()->icon().cacheKey();
        QSignalSpy changes(m_center.get(), &DataCenter::objectWillChange);
        // Moving an empty set of offsets changes no order but still publishes, as the non-empty
        // spy shows; the posted update is then run before the keys are compared.
        m_center->moveFavorites({}, 0);
        QVERIFY(!changes.isEmpty());
        handlePostedEvents();
        QCOMPARE(view.searchButton()->icon().cacheKey(), plus);
        QCOMPARE(view.moreButton()->icon().cacheKey(), more);
        view.toggleSearch();
        const qint64 back = view.searchButton()->icon().cacheKey();
        // The back arrow is a different image from the "+", so the key must differ once search is
        // open.
        QVERIFY(back != plus);
        m_center->moveFavorites({}, 0);
        handlePostedEvents();
        QCOMPARE(view.searchButton()->icon().cacheKey(), back);
        view.toggleSearch();
        // Leaving search brings back the "+" with its first key, so switching modes twice made no
        // new image.
        QCOMPARE(view.searchButton()->icon().cacheKey(), plus);

        QPalette palette = view.palette();
        palette.setColor(QPalette::WindowText, Qt::red);
        view.setPalette(palette);
        // A new text colour in the palette must produce new images for both header buttons.
        QVERIFY(view.searchButton()->icon().cacheKey() != plus);
        QVERIFY(view.moreButton()->icon().cacheKey() != more);
    }

    // The row menu's images are drawn in the palette's text colour too. Catches the fixed grey
    // (1.6 to 2.9:1 on a dark palette).
    void contextMenuIconsInTheTextColour_data() { headerIconsInTheTextColour_data(); }
    void contextMenuIconsInTheTextColour() {
        QFETCH(QColor, window);
        QFETCH(QColor, text);
        PopoverView &view = start({QStringLiteral("bitcoin"), QStringLiteral("ethereum")},
                                  {QStringLiteral("bitcoin")});
        QPalette palette = view.palette();
        palette.setColor(QPalette::Window, window);
        palette.setColor(QPalette::WindowText, text);
        view.setPalette(palette);
        // Ethereum is not pinned, so its menu carries the pin item; exactly three of its items
        // have an icon, and each must be drawn in the text colour alone.
        const std::unique_ptr<QMenu> menu = view.contextMenu(coin(QStringLiteral("ethereum")));
        int icons = 0;
        for (const QAction *action : menu->actions()) {
            if (action->icon().isNull())
                continue;
            ++icons;
            QCOMPARE(opaqueColours(action->icon()), QSet<QRgb>{text.rgb()});
        }
        QCOMPARE(icons, 3);
    }

    void moreMenu_data() {
        QTest::addColumn<bool>("exchangeStored");
        QTest::addColumn<QStringList>("items");
        // The items shared by both rows, written as texts() writes them: a submenu is its title
        // with ">" and is closed with "<".
        const QStringList tail{"-",
                               "Rate the App 🤩",
                               "Copy the Link",
                               "Recommend>",
                               "Share via Email",
                               "Share on Twitter",
                               "Share on Facebook",
                               "<",
                               "-",
                               "Quit"};
        QTest::newRow("no exchange") << false << (QStringList{"Preference"} + tail);
        QTest::newRow("exchange") << true << (QStringList{"Preference", "Open Binance"} + tail);
    }
    void moreMenu() {
        QFETCH(bool, exchangeStored);
        QFETCH(QStringList, items);
        PopoverView &view = start({QStringLiteral("bitcoin")}, {QStringLiteral("bitcoin")});
        // With a stored exchange, an "Open" item named after it follows Preference; without one
        // the menu starts straight with the separator.
        if (exchangeStored)
            m_settings->setPreferredExchange(binance());
        QCOMPARE(texts(*view.moreMenu()), items);
        // Built anew each time: clearing the exchange takes its item away.
        m_settings->setPreferredExchange(std::nullopt);
        // The exchange was cleared after the first menu was taken, so this second menu must lack
        // the item.
        QVERIFY(!texts(*view.moreMenu()).contains(QStringLiteral("Open Binance")));
    }

    void moreMenuActions_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("calls");
        // Only Copy emits two requests, asking also to close the popup; every other item emits
        // exactly one.
        QTest::newRow("preference") << "Preference" << QStringList{"openPreferences"};
        QTest::newRow("rate") << "Rate the App 🤩" << QStringList{"rateApp"};
        QTest::newRow("copy closes the popup")
            << "Copy the Link" << QStringList{"copyShareLink", "closePopover"};
        QTest::newRow("mail") << "Share via Email" << QStringList{"shareViaEmail"};
        QTest::newRow("twitter") << "Share on Twitter" << QStringList{"shareOnTwitter"};
        QTest::newRow("facebook") << "Share on Facebook" << QStringList{"shareOnFacebook"};
        QTest::newRow("quit") << "Quit" << QStringList{"quit"};
    }
    void moreMenuActions() {
        QFETCH(QString, item);
        QFETCH(QStringList, calls);
        PopoverView &view = start({QStringLiteral("bitcoin")}, {QStringLiteral("bitcoin")});
        // A missing item makes the QVERIFY fail before trigger is called on nullptr.
        QAction *action = actionNamed(*view.moreMenu(), item);
        QVERIFY(action);
        action->trigger();
        QCOMPARE(m_calls, calls);
    }

    void openPreferredExchange() {
        PopoverView &view = start({QStringLiteral("bitcoin")}, {QStringLiteral("bitcoin")});
        m_settings->setPreferredExchange(binance());
        LogCapture log;
        actionNamed(*view.moreMenu(), QStringLiteral("Open Binance"))->trigger();
        // Opening the exchange writes one quoted log line and hands the exchange's url to the
        // opener, which records it.
        QCOMPARE(log.lines(), QStringList{QStringLiteral("\"Jump to exchange\"")});
        QCOMPARE(m_opener.opened, QList<QUrl>{QUrl(QStringLiteral("https://www.binance.com/"))});
    }

    void contextMenu_data() {
        QTest::addColumn<QStringList>("favorites");
        QTest::addColumn<QStringList>("pinned");
        QTest::addColumn<QString>("coin");
        QTest::addColumn<QStringList>("items");
        const QStringList bitcoin{"bitcoin"};
        const QStringList two{"bitcoin", "ethereum"};
        // The items common to every row: a separator, "Move to top", the chart item and another
        // separator.
        const QStringList tail{"-", "Move to top", "View on TradingView", "-"};
        // The rows show the rules: "Pin! 👆" for a coin not pinned; "Unpin! " only while a second
        // coin is pinned too, so the last pinned coin offers neither; "Remove from List" only with
        // a second favourite.
        QTest::newRow("one favourite, pinned")
            << bitcoin << bitcoin << "bitcoin" << (QStringList{"About BIT"} + tail);
        QTest::newRow("one favourite, none pinned")
            << bitcoin << QStringList{} << "bitcoin" << (QStringList{"Pin! 👆", "About BIT"} + tail);
        QTest::newRow("two, the one pinned coin")
            << two << bitcoin << "bitcoin"
            << (QStringList{"About BIT"} + tail + QStringList{"Remove from List"});
        QTest::newRow("two, the other coin")
            << two << bitcoin << "ethereum"
            << (QStringList{"Pin! 👆", "About ETH"} + tail + QStringList{"Remove from List"});
        QTest::newRow("two pinned")
            << two << two << "ethereum"
            << (QStringList{"Unpin! ", "About ETH"} + tail + QStringList{"Remove from List"});
    }
    void contextMenu() {
        QFETCH(QStringList, favorites);
        QFETCH(QStringList, pinned);
        QFETCH(QString, coin);
        QFETCH(QStringList, items);
        PopoverView &view = start(favorites, pinned);
        // Waits until the pinned ids are published as well, since the pin item in the menu depends
        // on them.
        [&] { QTRY_COMPARE(m_center->statusbar_coins().keys(), pinned); }();
        QCOMPARE(texts(*view.contextMenu(this->coin(coin))), items);
    }

    void contextMenuActions() {
        PopoverView &view = start({QStringLiteral("bitcoin"), QStringLiteral("ethereum")},
                                  {QStringLiteral("bitcoin")});
        const CoinPtr ethereum = coin(QStringLiteral("ethereum"));
        // Index 1 is "About ETH" because ethereum, not being pinned, has the pin item at index 0.
        view.contextMenu(ethereum)->actions().at(1)->trigger(); // About ETH
        QCOMPARE(m_calls, QStringList{QStringLiteral("about ethereum")});

        actionNamed(*view.contextMenu(ethereum), QStringLiteral("View on TradingView"))->trigger();
        // The chart link is the symbol followed by "usdt": "eth" gives "ethusdt".
        QCOMPARE(
            m_opener.opened,
            QList<QUrl>{QUrl(QStringLiteral("https://www.tradingview.com/chart?symbol=ethusdt"))});

        // From here ethereum is pinned, so later menus no longer hold this item; the remaining
        // steps therefore look items up by name, not by index.
        actionNamed(*view.contextMenu(ethereum), QStringLiteral("Pin! 👆"))->trigger();
        QVERIFY(m_center->statusbar_coins().contains(QStringLiteral("ethereum")));

        actionNamed(*view.contextMenu(ethereum), QStringLiteral("Move to top"))->trigger();
        // Move to top puts ethereum before bitcoin in the published favourites.
        QCOMPARE(idsOf(m_center->favoriteCoins()),
                 (QStringList{QStringLiteral("ethereum"), QStringLiteral("bitcoin")}));

        actionNamed(*view.contextMenu(ethereum), QStringLiteral("Remove from List"))->trigger();
        // Removing ethereum leaves bitcoin as the one favourite.
        QCOMPARE(idsOf(m_center->favoriteCoins()), QStringList{QStringLiteral("bitcoin")});
    }

    void tradingViewWithoutSymbolOpensNothing() {
        PopoverView &view = start({QStringLiteral("bitcoin")}, {QStringLiteral("bitcoin")});
        // A record with an id and no symbol has no chart link, so nothing is opened.
        const CoinPtr bare = Coin::fromJson(JsonMap(QJsonObject{{"id", "bare"}}));
        view.openTradingView(bare);
        QVERIFY(m_opener.opened.isEmpty());
        // The symbol goes out exactly as stored.
        const CoinPtr mixed = Coin::fromJson(JsonMap(QJsonObject{{"symbol", "wBTC"}}));
        // The symbol keeps its case: "wBTC" gives "wBTCusdt", not an upper- or lower-cased form.
        QCOMPARE(PopoverView::tradingViewLink(*mixed),
                 QUrl(QStringLiteral("https://www.tradingview.com/chart?symbol=wBTCusdt")));
    }

    // Offsets are rows before the move and the destination is a row of the old list, counted as in
    // QAbstractItemModel::moveRows: 4 with four rows means the end, and row 1 to 1 or 2 changes
    // nothing.
    void move_data() {
        QTest::addColumn<QList<int>>("offsets");
        QTest::addColumn<int>("destination");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("first below the last")
            << QList<int>{0} << 4 << QStringList{"b", "c", "d", "a"};
        QTest::newRow("onto itself") << QList<int>{1} << 1 << QStringList{"a", "b", "c", "d"};
        QTest::newRow("onto the next") << QList<int>{1} << 2 << QStringList{"a", "b", "c", "d"};
        QTest::newRow("third to the top") << QList<int>{2} << 0 << QStringList{"c", "a", "b", "d"};
        // Moved rows keep their order among themselves whatever order the offsets come in: {3, 1}
        // to 0 puts b then d at the top, giving b, d, a, c.
        QTest::newRow("two, in their order")
            << QList<int>{3, 1} << 0 << QStringList{"b", "d", "a", "c"};
    }
    void move() {
        QFETCH(QList<int>, offsets);
        QFETCH(int, destination);
        QFETCH(QStringList, order);
        // Three-letter ids, so each entry's symbol equals its id; each letter of the expected
        // order is tripled, "b" becoming "bbb".
        const QStringList ids{"aaa", "bbb", "ccc", "ddd"};
        QStringList expected;
        for (const QString &letter : order)
            expected.append(letter.repeated(3));
        PopoverView &view = start(ids, {QStringLiteral("aaa")});
        // The tester checks the model's consistency on every signal while the move is applied.
        QAbstractItemModelTester tester(view.favoritesModel());
        LogCapture log;
        view.move(offsets, destination);
        QCOMPARE(idsOf(m_center->favoriteCoins()), expected);
        // Stored and logged even when the order did not change.
        QCOMPARE(SettingsKeys::favoriteCoins().value(), expected);
        QVERIFY(log.contains(Log::quotedList(expected)));
        // The list follows once the event loop turns, by moving rows.
        QSignalSpy reset(view.favoritesModel(), &QAbstractItemModel::modelReset);
        QStringList shown;
        [&] {
            // The inner lambda reads the shown ids afresh on each retry until they match the
            // expected order or the wait times out.
            QTRY_VERIFY([&] {
                shown.clear();
                for (int row = 0; row < view.favoritesModel()->rowCount(); ++row)
                    shown.append(
                        view.favoritesModel()->index(row).data(FavoritesModel::IdRole).toString());
                return shown == expected;
            }());
        }();
        QCOMPARE(reset.size(), 0);
    }

    // The stored list has an id the market answer did not give. Moving the stored ids by the
    // list's offsets would move the wrong ids wherever that id stands before a moved one.
    void moveKeepsIdsWithoutRecords_data() {
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("record-less id first") << QStringList{"gone", "aaa", "bbb"};
        QTest::newRow("record-less id between") << QStringList{"aaa", "gone", "bbb"};
        QTest::newRow("record-less id last") << QStringList{"aaa", "bbb", "gone"};
    }
    void moveKeepsIdsWithoutRecords() {
        QFETCH(QStringList, stored);
        // The store holds "gone", for which the markets reply has no record, so only aaa and bbb
        // are published and shown.
        SettingsKeys::favoriteCoins().setValue(stored);
        m_service.setMarkets(markets({"aaa", "bbb"}));
        m_center = std::make_unique<DataCenter>(m_service.dataCenterServices(&m_network));
        QTRY_COMPARE(idsOf(m_center->favoriteCoins()), (QStringList{"aaa", "bbb"}));
        m_settings = std::make_unique<TickerSettings>();
        m_view =
            std::make_unique<PopoverView>(m_center.get(), &m_sources, m_settings.get(), context());
        // Offsets count rows of the shown list: {0} to 2 moves aaa after bbb wherever "gone"
        // stands in the store.
        m_view->move({0}, 2);
        QCOMPARE(idsOf(m_center->favoriteCoins()), (QStringList{"bbb", "aaa"}));
        // The ids follow the list's new order; the one without a record goes after them.
        QCOMPARE(SettingsKeys::favoriteCoins().value(), (QStringList{"bbb", "aaa", "gone"}));
    }

    // Every row but the first has a divider; after the move the new first row loses it and the old
    // first row, now last, gains it, so the divider follows the position, not the coin.
    void dividers() {
        PopoverView &view = start({"aaa", "bbb", "ccc"}, {"aaa"});
        FavoritesModel *model = view.favoritesModel();
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->index(0).data(FavoritesModel::DividerRole).toBool(), false);
        QCOMPARE(model->index(1).data(FavoritesModel::DividerRole).toBool(), true);
        QCOMPARE(model->index(2).data(FavoritesModel::DividerRole).toBool(), true);
        view.move({0}, 3);
        // QTRY because the model takes the new order only once the event loop turns.
        QTRY_COMPARE(model->index(0).data(FavoritesModel::IdRole).toString(),
                     QStringLiteral("bbb"));
        QCOMPARE(model->index(0).data(FavoritesModel::DividerRole).toBool(), false);
        QCOMPARE(model->index(2).data(FavoritesModel::DividerRole).toBool(), true);
    }

    // With more favourites than fit, the rows are as wide as the viewport beside the scroll bar:
    // the prices at their right end stay visible and nothing scrolls sideways. Catches rows of a
    // fixed 400-pixel width under the scroll bar.
    void rowsFitBesideTheScrollBar() {
        QStringList many;
        // Sixteen ids, aaa to ppp; waiting for the vertical scroll bar below proves that they
        // overflow the list.
        for (char c = 'a'; c <= 'p'; ++c)
            many.append(QString(3, QLatin1Char(c)));
        PopoverView &view = start(many, {QStringLiteral("aaa")});
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        FavoritesListView *list = view.favoritesView();
        QTRY_VERIFY(list->verticalScrollBar()->isVisible());
        const QRect row = list->visualRect(view.favoritesModel()->index(0));
        // A row exactly as wide as the viewport, which excludes the scroll bar, keeps the right
        // end of the row visible.
        QCOMPARE(row.width(), list->viewport()->width());
        QVERIFY(!list->horizontalScrollBar()->isVisible());
    }

    void favouritesModelFollowsTheDataCenter() {
        PopoverView &view = start({"aaa", "bbb"}, {"aaa"});
        FavoritesModel *model = view.favoritesModel();
        QAbstractItemModelTester tester(model);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        // New records of the same coins with new prices, published again by moves that move
        // nothing: data changes, no reset; many publications, one update.
        answerMarkets(marketEntries({"aaa", "bbb"}, 2.75));
        // Four empty moves publish four more times; the model must still emit just one
        // dataChanged, spanning rows 0 to 1.
        for (int i = 0; i < 4; ++i)
            m_center->moveFavorites({}, 0);
        QTRY_COMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 0);
        QCOMPARE(changed.first().at(1).toModelIndex().row(), 1);
        QCOMPARE(reset.size(), 0);
        // Other coins: a reset.
        m_center->removeFavorite(m_center->favoriteCoins().last());
        QTRY_COMPARE(reset.size(), 1);
        QCOMPARE(model->rowCount(), 1);
    }

    // The favourites follow the favourites alone: typing a search redraws none of them, even
    // where a live price moved meanwhile (the next paint shows it). The model used to take every
    // publication of the data center, so each letter typed went over every favourite.
    void favouritesIgnoreOtherPublications() {
        PopoverView &view = start({"aaa", "bbb"}, {"aaa"});
        FavoritesModel *model = view.favoritesModel();
        // Work posted by start() is handled first, so the spy sees only what typing the search
        // causes.
        handlePostedEvents();
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        // A live price for aaa during the typing; even so, no favourite row may be announced as
        // changed.
        m_sources.live.insert(QStringLiteral("aaa"),
                              TimedPrice{QStringLiteral("9.5"), m_sources.at});
        for (const QString &text : {QStringLiteral("b"), QStringLiteral("bt")})
            m_center->setSearchText(text);
        handlePostedEvents();
        // Cleared again so the live price cannot reach a later test using the same price sources.
        m_sources.live.clear();
        QCOMPARE(changed.size(), 0);
    }

    // A poll gives new records of every favourite: only the rows that then draw differently are
    // announced, so that the list paints only those.
    void favouritesModelSignalsOnlyRowsThatDrawDifferently_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("drawn");

        // Each row changes one member of one entry and says whether the row draws it; "nothing
        // new" repeats the default 1.5 price, and market_cap is a figure the row does not draw.
        QTest::newRow("nothing new") << 1 << "current_price" << QJsonValue(1.5) << false;
        QTest::newRow("price") << 1 << "current_price" << QJsonValue(2.75) << true;
        QTest::newRow("change") << 2 << "price_change_percentage_24h" << QJsonValue(-1.0) << true;
        QTest::newRow("name") << 0 << "name" << QJsonValue("Other") << true;
        QTest::newRow("symbol") << 2 << "symbol" << QJsonValue("zzz") << true;
        QTest::newRow("logo") << 1 << "image" << QJsonValue("https://logo.example/b.png") << true;
        QTest::newRow("7-day line")
            << 1 << "sparkline_in_7d" << QJsonValue(QJsonObject{{"price", QJsonArray{1.0, 2.0}}})
            << true;
        QTest::newRow("figure not drawn") << 1 << "market_cap" << QJsonValue(5) << false;
    }

    void favouritesModelSignalsOnlyRowsThatDrawDifferently() {
        QFETCH(int, row);
        QFETCH(QString, member);
        QFETCH(QJsonValue, value);
        QFETCH(bool, drawn);
        PopoverView &view = start({"aaa", "bbb", "ccc"}, {"aaa"});
        FavoritesModel *model = view.favoritesModel();
        QAbstractItemModelTester tester(model);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);

        QJsonArray entries = marketEntries({"aaa", "bbb", "ccc"});
        // QJsonArray::at returns a copy, so the edited entry has to be written back with replace.
        QJsonObject entry = entries.at(row).toObject();
        entry.insert(member, value);
        entries.replace(row, entry);
        answerMarkets(entries);
        // Refreshes the model directly, so the counts below are compared without waiting for a
        // posted update.
        model->refresh();

        QCOMPARE(reset.size(), 0);
        if (!drawn) {
            QCOMPARE(changed.size(), 0);
            return;
        }
        QCOMPARE(changed.size(), 1);
        // A single signal whose first and last indexes are both the changed row, so no neighbour
        // is repainted.
        QCOMPARE(changed.first().at(0).toModelIndex().row(), row);
        QCOMPARE(changed.first().at(1).toModelIndex().row(), row);
    }

    void searchResultsOnePerTurn() {
        // Fifty publications in one turn of the loop, each a row longer; the model takes only the
        // last list, with a single reset.
        Published<QList<SearchWrapper>> published;
        SearchResultsModel model(published);
        QAbstractItemModelTester tester(&model);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QList<SearchWrapper> results;
        for (int i = 0; i < 50; ++i) {
            results.append(searchResult(QStringLiteral("coin%1").arg(i)));
            published.set(results);
        }
        QTRY_COMPARE(model.rowCount(), 50);
        QCOMPARE(reset.size(), 1);
        // Upper-cased symbol, then name: "c3" and "Coin 3" give "C3 Coin 3".
        QCOMPARE(model.index(3).data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("C3 Coin 3"));
    }

    // The same rows published again redraw only the rows whose entry changed: the model used to
    // reset for a new list and do nothing for an equal one, so a changed entry kept its old
    // texts, and every redraw went over every row.
    void searchResultsChangeOnlyChangedRows() {
        // Starts with three rows, so the model's first state is already set and the spies count
        // only later changes.
        Published<QList<SearchWrapper>> published(
            {searchResult("coin0"), searchResult("coin1"), searchResult("coin2")});
        SearchResultsModel model(published);
        QAbstractItemModelTester tester(&model);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // Equal entries in new records: nothing to redraw.
        published.set({searchResult("coin0"), searchResult("coin1"), searchResult("coin2")});
        handlePostedEvents();
        QCOMPARE(changed.size(), 0);
        // The middle entry renamed: that row alone.
        published.set(
            {searchResult("coin0"), searchResult("coin1", "Renamed"), searchResult("coin2")});
        QTRY_COMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
        QCOMPARE(changed.first().at(1).toModelIndex().row(), 1);
        QCOMPARE(model.index(1).data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("C1 Renamed"));
        QCOMPARE(reset.size(), 0);
        // Other rows: a reset.
        published.set({searchResult("coin2")});
        QTRY_COMPARE(reset.size(), 1);
        QCOMPARE(changed.size(), 1);
    }

    // Whether a result is a favourite comes with its row, and a change of the favourites changes
    // the rows that became or stopped being one, at once. Catches a search row that reads the
    // stored favourites while painting, which no model change announces.
    void searchResultsSayWhichAreFavourites() {
        // Stored before the model is made, so its first state already marks coin1 as a favourite.
        SettingsKeys::favoriteCoins().setValue({QStringLiteral("coin1")});
        const Published<QList<SearchWrapper>> published(
            {searchResult("coin0"), searchResult("coin1"), searchResult("coin2")});
        SearchResultsModel model(published);
        QAbstractItemModelTester tester(&model);
        const auto favourites = [&model] {
            QList<bool> flags;
            for (int row = 0; row < model.rowCount(); ++row)
                flags.append(model.index(row).data(SearchResultsModel::IsFavoriteRole).toBool());
            return flags;
        };
        QCOMPARE(favourites(), (QList<bool>{false, true, false}));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Checked without waiting: the change is announced at once, as a single signal for row 2,
        // the one result that became a favourite.
        SettingsKeys::favoriteCoins().setValue({QStringLiteral("coin1"), QStringLiteral("coin2")});
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 2);
        QCOMPARE(favourites(), (QList<bool>{false, true, true}));
    }

    void rowsShowTheirLogos() {
        // Each coin's logo: a red square for the first, a blue one for the second.
        QJsonArray coins;
        const QList<std::pair<QString, QColor>> logos{{"aaa", Qt::red}, {"bbb", Qt::blue}};
        for (const auto &[id, colour] : logos) {
            // Each logo url gets a PNG of one colour from the fake service, so the shown pixel
            // tells which logo was drawn.
            m_service.setReply(QStringLiteral("/logo/") + id,
                               FakeHttpService::Reply{200, tinyPng(colour), "image/png"});
            coins.append(QJsonObject{{"id", id},
                                     {"symbol", id},
                                     {"name", id},
                                     {"current_price", 1.5},
                                     {"image", m_service.baseUrl().toString() + "/logo/" + id}});
        }
        SettingsKeys::favoriteCoins().setValue({"aaa", "bbb"});
        // These records have no change member, and their image url points back to the fake
        // service.
        m_service.setMarkets(QJsonDocument(coins).toJson());
        m_center = std::make_unique<DataCenter>(m_service.dataCenterServices(&m_network));
        QTRY_COMPARE(m_center->favoriteCoins().size(), 2);
        QTemporaryDir cache;
        // The loader caches into a temporary directory, which is removed when the test returns.
        ImageLoader images(&m_network, cache.path());
        PopoverView::Context c = context();
        c.images = &images;
        m_settings = std::make_unique<TickerSettings>();
        m_view = std::make_unique<PopoverView>(m_center.get(), &m_sources, m_settings.get(), c);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QListView *list = m_view->favoritesView();
        // The logo sits in the middle of the 40 x 40 outline at the row's left. The window's
        // own pixels are read (not a new rendering), so a logo shows only if it was repainted.
        const auto logoColour = [&](int row) {
            const QRect rect = list->visualRect(m_view->favoritesModel()->index(row));
            const QPoint centre = list->viewport()->mapTo(
                m_view.get(),
                QPoint(rect.left() + PopupMetrics::sideMargin + PopupMetrics::outlineSize / 2,
                       rect.center().y()));
            // The grab is in device pixels, so the logical point is scaled: at a ratio of 2, the
            // point (30, 20) is read at (60, 40).
            const QImage shown = m_view->screen()->grabWindow(m_view->winId()).toImage();
            return shown.pixelColor(centre * m_view->devicePixelRatioF());
        };
        QTRY_COMPARE(logoColour(0), QColor(Qt::red));
        QTRY_COMPARE(logoColour(1), QColor(Qt::blue));
        // The popup goes before the image loader and cache directory on the stack, since its
        // context points at that loader.
        m_view.reset();
    }

    void bannerFollowsTheProbe() {
        PopoverView &view = start({QStringLiteral("bitcoin")}, {QStringLiteral("bitcoin")});
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The service goes away: the probe fails and so do the polls.
        m_service.setProbeOnline(false);
        // Polls now get a 503, so the data center cannot fetch either while the probe reports
        // offline.
        m_service.setMarkets("down", 503);
        // Asks the monitor to probe now instead of waiting for a later check.
        m_center->connectivity()->checkConnectivity();
        QTRY_VERIFY(view.isBannerShown());
        QTRY_COMPARE(view.banner()->height(), NotificationView::stripHeight);
        QCOMPARE(view.banner()->tips(), QStringLiteral("Unable to connect CoinGecko 🙅 📶"));
        // Between the header and the list.
        QVERIFY(view.banner()->geometry().bottom() <
                view.favoritesView()->mapTo(&view, QPoint(0, 0)).y() + 1);
        QVERIFY(view.banner()->geometry().top() >
                view.searchButton()->mapTo(&view, QPoint(0, 0)).y());
        // The banner spans the popup's full width.
        QCOMPARE(view.banner()->width(), view.width());

        m_service.setProbeOnline(true);
        m_center->connectivity()->checkConnectivity();
        QTRY_VERIFY(!view.isBannerShown());
        QTRY_VERIFY(!view.banner()->isVisible());
    }

    void leavingTheSearchEmptiesTheText() {
        PopoverView &view = start({QStringLiteral("bitcoin")}, {QStringLiteral("bitcoin")});
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(!view.showSearch());
        QVERIFY(!view.searchBar()->isVisible());
        // Clicking "+" opens search, which shows the bar and hides the more button.
        QTest::mouseClick(view.searchButton(), Qt::LeftButton);
        QVERIFY(view.showSearch());
        QVERIFY(view.searchBar()->isVisible());
        QVERIFY(!view.moreButton()->isVisible());
        // The placeholder is built by searchPlaceholder with the count of tokens; it is 0 here.
        QCOMPARE(view.searchBar()->placeholderText(),
                 QStringLiteral("Search a ticker from 0 tokens!"));
        QTest::keyClicks(view.searchBar(), QStringLiteral("btc"));
        // Typed text reaches the data center's search text at once, with no loop turn.
        QCOMPARE(m_center->search_text(), QStringLiteral("btc"));

        // The same button, now the back arrow, closes search and empties the data center's search
        // text.
        QTest::mouseClick(view.searchButton(), Qt::LeftButton);
        QVERIFY(!view.showSearch());
        QCOMPARE(m_center->search_text(), QString());
        QVERIFY(view.moreButton()->isVisible());
        view.toggleSearch();
        // Reopening shows an empty bar, so the text typed earlier is gone from the field as well.
        QCOMPARE(view.searchBar()->text(), QString());
    }

    void searchBarSlidesIn() {
        PopoverView &view = start({QStringLiteral("bitcoin")}, {QStringLiteral("bitcoin")});
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        SearchBar *bar = view.searchBar();
        QVERIFY(!bar->isVisible());
        view.toggleSearch();
        QVERIFY(bar->isVisible());
        // It slides in from the trailing edge and ends at the slot's leading edge.
        QTRY_COMPARE(bar->geometry().left(), 0);
        view.toggleSearch();
        QVERIFY(!bar->isVisible());
    }

    void placeholderCountsWithoutGrouping() {
        // 12345 stays ungrouped, with no thousands separator.
        QCOMPARE(PopoverView::searchPlaceholder(12345),
                 QStringLiteral("Search a ticker from 12345 tokens!"));
    }

    void copyLinkCopiesNotifiesAndCloses() {
        FakeNotificationService notifications;
        QVERIFY(notifications.start());
        DesktopNotifications desktop;
        ShareActions share(&m_opener, &desktop);
        // The clipboard holds other text first, so the comparison shows that the copy replaced it.
        QGuiApplication::clipboard()->setText(QStringLiteral("earlier"));
        PopoverView &view = start({QStringLiteral("bitcoin")}, {QStringLiteral("bitcoin")});
        connect(&view, &PopoverView::copyLinkRequested, this, [&share] { share.copyShareLink(); });
        actionNamed(*view.moreMenu(), QStringLiteral("Copy the Link"))->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("https://quillmore.example/"));
        // Only the plain-text format is offered, no other forms of the link.
        QCOMPARE(QGuiApplication::clipboard()->mimeData()->formats(), QStringList{"text/plain"});
        // The copy request comes before the request to close the popup.
        QCOMPARE(m_calls, (QStringList{"copyShareLink", "closePopover"}));
        // QTRY because the notification reaches the fake service asynchronously.
        QTRY_COMPARE(notifications.notifications().size(), 1);
        QCOMPARE(notifications.notifications().first().summary, QStringLiteral("Link Copied"));
    }

    void quitEndsTheEventLoop() {
        PopoverView &view = start({QStringLiteral("bitcoin")}, {QStringLiteral("bitcoin")});
        // Nothing asked to quit: the popup's own way out.
        disconnect(&view, &PopoverView::quitRequested, nullptr, nullptr);
        // Quit is triggered from a zero timer, so it runs inside loop.exec(); exec returns 0 when
        // quitting ends the loop and 1 when the five-second timer does.
        QEventLoop loop;
        QTimer::singleShot(0, &view, [&view] {
            actionNamed(*view.moreMenu(), QStringLiteral("Quit"))->trigger();
        });
        bool timedOut = false;
        QTimer::singleShot(5000, &loop, [&] {
            timedOut = true;
            loop.exit(1);
        });
        QCOMPARE(loop.exec(), 0);
        QVERIFY(!timedOut);
    }

    void accessibleNames() {
        PopoverView &view = start({"aaa", "bbb"}, {"aaa"});
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The list's accessible children are the rows; their names are joined into the failure
        // message so a wrong form can be seen.
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(view.favoritesView());
        QVERIFY(list);
        QStringList names;
        for (int i = 0; i < list->childCount(); ++i)
            names.append(list->child(i)->text(QAccessible::Name));
        // Symbol, name, price with two decimals and the change with its direction: "AAA aaa $1.50
        // up 2.50%".
        QVERIFY2(names.contains(QStringLiteral("AAA aaa $1.50 up 2.50%")),
                 qPrintable(names.join(u'|')));
        QCOMPARE(QAccessible::queryAccessibleInterface(view.moreButton())->text(QAccessible::Name),
                 QStringLiteral("Menu"));
        QCOMPARE(
            QAccessible::queryAccessibleInterface(view.searchButton())->text(QAccessible::Name),
            QStringLiteral("Search"));
        // The banner carries the offline message as its name even while it is hidden.
        QCOMPARE(QAccessible::queryAccessibleInterface(view.banner())->text(QAccessible::Name),
                 PopoverView::offlineMessage());
    }

    // A reader finds "Recommend" as a submenu: the item holds a menu of that name with the three
    // ways to share.
    void recommendIsASubmenuForReaders() {
        PopoverView &view = start({"aaa", "bbb"}, {"aaa"});
        view.show();
        QMenu *menu = view.moreMenu();
        QAccessibleInterface *more = QAccessible::queryAccessibleInterface(menu);
        QAccessibleInterface *recommend = nullptr;
        // Looks up the more menu's children by accessible name; the Recommend item must be among
        // them.
        for (int i = 0; i < more->childCount(); ++i) {
            if (more->child(i)->text(QAccessible::Name) == QStringLiteral("Recommend"))
                recommend = more->child(i);
        }
        QVERIFY(recommend);
        // The item has exactly one child, the submenu itself, with its own popup-menu role.
        QCOMPARE(recommend->childCount(), 1);
        QAccessibleInterface *submenu = recommend->child(0);
        QCOMPARE(submenu->role(), QAccessible::PopupMenu);
        QCOMPARE(submenu->text(QAccessible::Name), QStringLiteral("Recommend"));
        QStringList items;
        for (int i = 0; i < submenu->childCount(); ++i) {
            QCOMPARE(submenu->child(i)->role(), QAccessible::MenuItem);
            items.append(submenu->child(i)->text(QAccessible::Name));
        }
        QCOMPARE(items,
                 (QStringList{QStringLiteral("Share via Email"), QStringLiteral("Share on Twitter"),
                              QStringLiteral("Share on Facebook")}));
    }

    void menuKeyOpensTheRowMenu() {
        PopoverView &view = start({"aaa", "bbb"}, {"aaa"});
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        FavoritesListView *list = view.favoritesView();
        list->setFocus();
        // Row 0 becomes current, and Down then moves to row 1, the one whose menu is expected.
        list->setCurrentIndex(view.favoritesModel()->index(0));
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex().row(), 1);
        // The Menu key opens the current row's menu.
        QTimer::singleShot(0, this, [] {
            QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
            QMenu *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(texts(*menu).contains(QStringLiteral("About BBB")));
            menu->close();
        });
        // Keyboard reason at the viewport's origin, which lies on row 0; the menu expected is row
        // 1's, so it must be chosen by the current row, not by the point.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(0, 0),
                                list->viewport()->mapToGlobal(QPoint(0, 0)));
        QApplication::sendEvent(list->viewport(), &event);
        // Accepted means the view handled the event rather than passing it on.
        QVERIFY(event.isAccepted());
    }
};

QTEST_MAIN(TestPopoverView)
#include "tst_popoverview.moc"
