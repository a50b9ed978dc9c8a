// The popup's search mode with the search bar and the search rows in place, on the fake
// market service: the field, leaving the mode, and finding and adding a coin.
#include "FakeHttpService.h"
#include "FakePriceSources.h"
#include "RecordIds.h"
#include "TestEnvironment.h"
#include "market/DataCenter.h"
#include "market/MarketLists.h"
#include "settings/SettingsKeys.h"
#include "settings/TickerSettings.h"
#include "views/FavoritesModel.h"
#include "views/PopoverView.h"
#include "views/SearchBar.h"
#include "views/SearchResultsModel.h"
#include "views/SearchRow.h"

#include <QAbstractItemModelTester>
#include <QListView>
#include <QNetworkAccessManager>
#include <QTest>
#include <QToolButton>

namespace {

// Reply served for the search endpoint, holding two coins: the placeholder later counts 2, and
// typing "tether" matches one row.
const QByteArray catalogueAnswer = R"({"coins":[{"id":"bitcoin","symbol":"BTC","name":"Bitcoin"},)"
                                   R"({"id":"tether","symbol":"USDT","name":"Tether"}]})";

} // namespace

class TestSearchMode : public QObject {
    Q_OBJECT

private:
    FakeMarketService m_service;
    QNetworkAccessManager m_network;
    FakePriceSources m_sources;
    QStringList m_events;
    std::unique_ptr<DataCenter> m_center;
    std::unique_ptr<TickerSettings> m_settings;
    std::unique_ptr<PopoverView> m_view;
    // Raw pointers taken from m_view in init; they are fetched again for each test because init
    // builds a new view.
    SearchBar *m_bar = nullptr;
    SearchRow *m_row = nullptr;

    // Opens the mode with a real click on the search button and checks that the mode was off
    // before and on after, so calling it twice without leaving fails.
    void openSearch() {
        QVERIFY(!m_view->showSearch());
        QTest::mouseClick(m_view->searchButton(), Qt::LeftButton);
        QVERIFY(m_view->showSearch());
        QVERIFY(m_bar->isVisible());
    }

private Q_SLOTS:
    void initTestCase() {
        TestEnvironment::isolateSettings();
        QVERIFY(m_service.start());
        // Set once for the whole run; init rebuilds the center for each test but keeps this reply.
        m_service.setReply(QStringLiteral("/api/v3/search"), 200, catalogueAnswer);
    }

    void init() {
        TestEnvironment::resetStandardStore();
        // The catalogue list is cleared for each test, so each test loads it afresh through the
        // fake service.
        coinList().clear();
        m_events.clear();
        SettingsKeys::favoriteCoins().setValue({QStringLiteral("bitcoin")});
        m_service.setMarkets(FakeMarketService::marketsFor({QStringLiteral("bitcoin")}));
        m_center = std::make_unique<DataCenter>(m_service.dataCenterServices(&m_network));
        // Waits until the center has fetched the favourite's markets, so the view starts with
        // bitcoin already listed.
        QTRY_COMPARE(idsOf(m_center->favoriteCoins()), QStringList{"bitcoin"});
        m_settings = std::make_unique<TickerSettings>();
        m_view = std::make_unique<PopoverView>(m_center.get(), &m_sources, m_settings.get(),
                                               PopoverView::Context{});
        m_bar = m_view->searchBar();
        // qobject_cast gives null if the results view's delegate is not a SearchRow, which
        // partsInPlace checks.
        m_row = qobject_cast<SearchRow *>(m_view->searchResultsView()->itemDelegate());
        connect(m_view.get(), &PopoverView::usageEvent, this,
                [this](const QString &event) { m_events.append(event); });
        m_view->show();
        // Waiting for exposure lets the focus and click tests act on a window that is really on
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    // Destroyed in reverse order of creation, since the view was built from the center and the
    // settings.
    void cleanup() {
        m_view.reset();
        m_settings.reset();
        m_center.reset();
    }

    void partsInPlace() {
        QVERIFY(m_bar);
        QVERIFY(m_row);
        // Search mode starts closed, so the bar is hidden.
        QVERIFY(!m_bar->isVisible());
    }

    // Escape in the field and the back button both leave the mode and empty the search text;
    // the next opening shows an empty field with the catalogue's count.
    void leavingTheMode_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("back button") << false;
    }
    void leavingTheMode() {
        QFETCH(bool, escape);
        openSearch();
        // Focus may reach the bar only after the event loop runs, hence QTRY.
        QTRY_VERIFY(m_bar->hasFocus());
        QTest::keyClicks(m_bar, QStringLiteral("bt"));
        // Typing writes straight through to the center's search text.
        QCOMPARE(m_center->search_text(), QStringLiteral("bt"));
        if (escape)
            QTest::keyClick(m_bar, Qt::Key_Escape);
        else
            QTest::mouseClick(m_view->searchButton(), Qt::LeftButton);
        QVERIFY(!m_view->showSearch());
        QVERIFY(!m_bar->isVisible());
        // Both ways of leaving clear the center's search text.
        QCOMPARE(m_center->search_text(), QString());

        QTRY_COMPARE(coinList().size(), 2); // the first edit loaded the catalogue
        openSearch();
        QCOMPARE(m_bar->text(), QString());
        // The placeholder counts the catalogue's entries, here the two coins from the fake reply.
        QCOMPARE(m_bar->placeholderText(), QStringLiteral("Search a ticker from 2 tokens!"));
    }

    // With the fake services the search finds a coin, "Add" adds it, and it shows in the
    // favourites once its markets arrive.
    void findsAndAddsACoin() {
        // Loads the catalogue up front, so the search has entries to match.
        m_center->fetchSearchList();
        QTRY_COMPARE(coinList().size(), 2);
        // The fake now answers markets for both coins, so the added coin can appear in the
        // favourites.
        m_service.setMarkets(
            FakeMarketService::marketsFor({QStringLiteral("bitcoin"), QStringLiteral("tether")}));
        openSearch();
        // The tester checks the results model's signals and invariants while its rows change
        // during typing.
        QAbstractItemModelTester tester(m_view->searchResultsModel());
        QTest::keyClicks(m_bar, QStringLiteral("tether"));
        QListView *list = m_view->searchResultsView();
        QTRY_COMPARE(list->model()->rowCount(), 1);
        const QModelIndex tether = list->model()->index(0, 0);
        QVERIFY(m_row->showsAddButton(tether));

        // Builds the same option the list paints with, so addButtonRect gives the button's area on
        // screen.
        QStyleOptionViewItem option;
        option.rect = list->visualRect(tether);
        option.font = list->font();
        option.widget = list;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          m_row->addButtonRect(option).center());
        // The click appends tether after bitcoin in the stored favourites and reports a single
        // usage event.
        QCOMPARE(SettingsKeys::favoriteCoins().value(), (QStringList{"bitcoin", "tether"}));
        QCOMPARE(m_events, QStringList{"Add Token"});
        QVERIFY(!m_row->showsAddButton(tether));
        // The center, and after it the favourites model, catch up asynchronously once the new
        // markets answer.
        QTRY_COMPARE(idsOf(m_center->favoriteCoins()), (QStringList{"bitcoin", "tether"}));
        QTRY_COMPARE(m_view->favoritesModel()->rowCount(), 2);
    }
};

QTEST_MAIN(TestSearchMode)
#include "tst_searchmode.moc"
