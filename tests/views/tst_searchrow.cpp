#include "FakeHttpService.h"
#include "RecordIds.h"
#include "TestEnvironment.h"
#include "market/DataCenter.h"
#include "market/MarketLists.h"
#include "platform/ConnectivityMonitor.h"
#include "settings/SettingsKeys.h"
#include "views/CoinRow.h"
#include "views/SearchResultsModel.h"
#include "views/SearchRow.h"

#include <QListView>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

const QByteArray catalogueAnswer = R"({"coins":[{"id":"bitcoin","symbol":"BTC","name":"Bitcoin"},)"
                                   R"({"id":"tether","symbol":"USDT","name":"Tether"}]})";

} // namespace

class TestSearchRow : public QObject {
    Q_OBJECT

private:
    FakeMarketService m_service;
    QNetworkAccessManager m_network;
    std::unique_ptr<DataCenter> m_center;
    QStringList m_events;
    std::unique_ptr<SearchResultsModel> m_model;
    std::unique_ptr<QListView> m_view;
    SearchRow *m_row = nullptr;

    // The results of a search in the fake catalogue, shown by the delegate.
    void search(const QString &text) {
        m_center->setSearchText(text);
        m_center->performSearch();
        m_model->refresh();
    }

    QModelIndex rowOf(const QString &id) const {
        return m_model->match(m_model->index(0), SearchResultsModel::IdRole, id).value(0);
    }

    QRect buttonOf(const QModelIndex &index) const {
        QStyleOptionViewItem option;
        option.rect = m_view->visualRect(index);
        option.font = m_view->font();
        option.widget = m_view.get();
        return m_row->addButtonRect(option);
    }

private Q_SLOTS:
    void initTestCase() {
        TestEnvironment::isolateSettings();
        QVERIFY(m_service.start());
        m_service.setReply(QStringLiteral("/api/v3/search"), 200, catalogueAnswer);
    }

    void init() {
        TestEnvironment::resetStandardStore();
        coinList().clear();
        SettingsKeys::favoriteCoins().setValue({QStringLiteral("bitcoin")});
        m_service.setMarkets(FakeMarketService::marketsFor({QStringLiteral("bitcoin")}));
        m_center = std::make_unique<DataCenter>(m_service.dataCenterServices(&m_network));
        QTRY_COMPARE(idsOf(m_center->favoriteCoins()), QStringList{"bitcoin"});
        m_center->fetchSearchList();
        QTRY_COMPARE(coinList().size(), 2);
        m_events.clear();
        m_view = std::make_unique<QListView>();
        m_model = std::make_unique<SearchResultsModel>(m_center->searchResultsWrapper);
        m_row = new SearchRow(
            m_center.get(),
            {[this](const QString &name) { m_events.append(name); }, nullptr, nullptr},
            m_view.get());
        m_view->setItemDelegate(m_row);
        m_view->setModel(m_model.get());
        m_view->resize(400, 300);
        m_view->show();
        search(QStringLiteral("t"));
        // Equal scores keep the catalogue's order.
        QCOMPARE(rowOf(QStringLiteral("bitcoin")).row(), 0);
        QCOMPARE(rowOf(QStringLiteral("tether")).row(), 1);
        QCOMPARE(m_model->rowCount(), 2);
    }
    void cleanup() {
        m_view.reset();
        m_model.reset();
        m_center.reset();
    }

    void addShownOnlyForOtherCoins() {
        QVERIFY(m_row->showsAddButton(rowOf(QStringLiteral("tether"))));
        QVERIFY(!m_row->showsAddButton(rowOf(QStringLiteral("bitcoin"))));
        QCOMPARE(m_row->sizeHint({}, rowOf(QStringLiteral("tether"))).height(), 41);
    }

    // Pressing "Add": the id once at the end of the favourites, one event, no button any more,
    // and the coin in the favourites after the next markets answer.
    void pressingAddAddsTheCoin() {
        m_service.setMarkets(
            FakeMarketService::marketsFor({QStringLiteral("bitcoin"), QStringLiteral("tether")}));
        const QModelIndex tether = rowOf(QStringLiteral("tether"));
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, buttonOf(tether).center());
        QCOMPARE(SettingsKeys::favoriteCoins().value(), (QStringList{"bitcoin", "tether"}));
        QCOMPARE(m_events, QStringList{"Add Token"});
        QVERIFY(!m_row->showsAddButton(tether));
        QTRY_COMPARE(idsOf(m_center->favoriteCoins()), (QStringList{"bitcoin", "tether"}));

        // A click where the button was does nothing more.
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, buttonOf(tether).center());
        QCOMPARE(m_events.size(), 1);
    }

    // A press before the row is painted again adds nothing but still counts.
    void everyPressIsCounted() {
        const CoinSearchModelPtr tether = m_center->searchResultsWrapper().last().coin;
        QCOMPARE(tether->id(), std::optional<QString>("tether"));
        m_row->addToken(tether);
        m_row->addToken(tether);
        QCOMPARE(SettingsKeys::favoriteCoins().value(), (QStringList{"bitcoin", "tether"}));
        QCOMPARE(m_events, (QStringList{"Add Token", "Add Token"}));
    }

    void clickBesideTheButtonAddsNothing() {
        const QModelIndex tether = rowOf(QStringLiteral("tether"));
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {},
                          m_view->visualRect(tether).topLeft() + QPoint(60, 10));
        QCOMPARE(SettingsKeys::favoriteCoins().value(), QStringList{"bitcoin"});
        QVERIFY(m_events.isEmpty());
    }

    // The coin row's outline (colour and 40 x 40 frame) with the coin row's 12-pixel inset.
    // Catches a lighter outline, and rows flush with the popup's left edge.
    void outlineAndInsetAsTheCoinRow() {
        QImage image(400, m_row->sizeHint({}, rowOf(QStringLiteral("tether"))).height(),
                     QImage::Format_ARGB32);
        const QColor background = m_view->palette().color(QPalette::Base);
        image.fill(background);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        option.palette = m_view->palette();
        option.font = m_view->font();
        option.widget = m_view.get();
        {
            QPainter painter(&image);
            m_row->paint(&painter, option, rowOf(QStringLiteral("tether")));
        }
        const int midY = PopupMetrics::rowHeight / 2;
        const int left = PopupMetrics::sideMargin;
        QCOMPARE(image.pixelColor(left, midY).rgb(), CoinRow::outlineColor().rgb());
        QCOMPARE(image.pixelColor(left - 1, midY), background);
        QCOMPARE(image.pixelColor(left + PopupMetrics::outlineSize - 1, midY).rgb(),
                 CoinRow::outlineColor().rgb());
        QCOMPARE(image.pixelColor(left + PopupMetrics::outlineSize, midY), background);
        // The button keeps the same inset from the right edge.
        QCOMPARE(buttonOf(rowOf(QStringLiteral("tether"))).right(),
                 m_view->visualRect(rowOf(QStringLiteral("tether"))).right() -
                     PopupMetrics::sideMargin);
    }

    // The "Add" button stands inside the list's viewport, with or without a vertical scroll bar,
    // and no horizontal scroll bar appears. Catches rows of a fixed 400-pixel width whose right
    // end the scroll bar covers.
    void addButtonFullyVisible_data() {
        QTest::addColumn<bool>("scrollBar");
        QTest::newRow("no scroll bar") << false;
        QTest::newRow("scroll bar") << true;
    }
    void addButtonFullyVisible() {
        QFETCH(bool, scrollBar);
        m_view->resize(400, scrollBar ? 60 : 300);
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QTRY_COMPARE(m_view->verticalScrollBar()->isVisible(), scrollBar);
        const QModelIndex tether = rowOf(QStringLiteral("tether"));
        m_view->scrollTo(tether);
        QVERIFY(m_view->viewport()->rect().contains(m_view->visualRect(tether)));
        const QRect button = buttonOf(tether);
        QVERIFY2(m_view->viewport()->rect().contains(button),
                 qPrintable(QStringLiteral("button %1..%2, viewport %3 wide")
                                .arg(button.left())
                                .arg(button.right())
                                .arg(m_view->viewport()->width())));
        QVERIFY(!m_view->horizontalScrollBar()->isVisible());
        // Its right end takes the click.
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {},
                          QPoint(button.right() - 2, button.center().y()));
        QCOMPARE(SettingsKeys::favoriteCoins().value(), (QStringList{"bitcoin", "tether"}));
    }

    // A result without a record shows the outline only: no texts, no button.
    void wrapperWithoutRecord() {
        const Published<QList<SearchWrapper>> results({SearchWrapper{}});
        SearchResultsModel model(results);
        SearchRow row(m_center.get(), {});
        QVERIFY(!row.showsAddButton(model.index(0)));
    }
};

QTEST_MAIN(TestSearchRow)
#include "tst_searchrow.moc"
