#include "FakeHttpService.h"
#include "LogCapture.h"
#include "RecordIds.h"
#include "TestEnvironment.h"
#include "TestPriceSources.h"
#include "market/DataCenter.h"
#include "platform/Log.h"
#include "settings/SettingsKeys.h"
#include "settings/TickerSettings.h"
#include "views/FavoritesListView.h"
#include "views/FavoritesModel.h"
#include "views/PopoverView.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QNetworkAccessManager>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Where a drop lands, relative to a row: in its upper or lower half, or below the last row.
enum class Spot { UpperHalf, LowerHalf, BelowTheRows };

// Counts the drag events a widget receives and where the last one was.
class DragWatcher final : public QObject {
public:
    explicit DragWatcher(QWidget *widget) { widget->installEventFilter(this); }

    int moves = 0;
    int drops = 0;
    QPoint lastMove;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::DragMove) {
            ++moves;
            lastMove = static_cast<QDragMoveEvent *>(event)->position().toPoint();
        } else if (event->type() == QEvent::Drop) {
            ++drops;
        }
        return false;
    }
};

} // namespace

Q_DECLARE_METATYPE(Spot)

// The favourites reordered as a user does it: a real drag with the mouse on the X display, from
// pressing a row to releasing it over another place of the list.
class TestFavoritesDrag : public QObject {
    Q_OBJECT

private:
    FakeMarketService m_service;
    QNetworkAccessManager m_network;
    TestPriceSources m_sources;
    std::unique_ptr<DataCenter> m_center;
    std::unique_ptr<TickerSettings> m_settings;
    std::unique_ptr<PopoverView> m_view;

    // The popup on four favourites, shown at a place of the screen.
    FavoritesListView *showFavorites(const QStringList &favorites) {
        SettingsKeys::favoriteCoins().setValue(favorites);
        SettingsKeys::statusbarIds().setValue({favorites.first()});
        m_service.setMarkets(FakeMarketService::marketsFor(favorites));
        m_center = std::make_unique<DataCenter>(m_service.dataCenterServices(&m_network));
        [&] { QTRY_COMPARE(idsOf(m_center->favoriteCoins()), favorites); }();
        m_settings = std::make_unique<TickerSettings>();
        m_view = std::make_unique<PopoverView>(m_center.get(), &m_sources, m_settings.get());
        // PopoverView::move is the drag handler; this places the window.
        m_view->QWidget::move(100, 100);
        m_view->show();
        [&] { QVERIFY(QTest::qWaitForWindowExposed(m_view.get())); }();
        FavoritesListView *list = m_view->favoritesView();
        [&] { QTRY_COMPARE(list->model()->rowCount(), int(favorites.size())); }();
        return list;
    }

    // Presses the row, drags it to the point of the list's viewport and releases it there, with
    // the mouse. Returns once the drag is over.
    void dragRow(FavoritesListView *list, int row, QPoint to) {
        QWidget *viewport = list->viewport();
        const QPoint from = list->visualRect(list->model()->index(row, 0)).center();
        DragWatcher watcher(viewport);
        bool inDrag = false;
        bool reached = false;
        // Fires inside the drag's own event loop once the drag has started; a timer of this call,
        // so that it cannot fire after it.
        QTimer during;
        during.setSingleShot(true);
        connect(&during, &QTimer::timeout, viewport, [&] {
            inDrag = list->findChild<QDrag *>() != nullptr;
            if (!inDrag)
                return;
            QTest::mouseMove(viewport, to);
            reached =
                QTest::qWaitFor([&] { return watcher.moves > 0 && watcher.lastMove == to; }, 10000);
            // Released whatever came, or the drag would never end.
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
        });
        during.start(0);
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QTest::mouseMove(viewport, from + QPoint(0, 1));
        // Far enough to start the drag: this returns when the drag is over.
        QTest::mouseMove(viewport, from + QPoint(0, QApplication::startDragDistance() + 2));
        QVERIFY2(inDrag, "the drag did not start");
        QVERIFY2(reached, "the drag did not reach the drop point");
    }

    // A point of the list's viewport a quarter of a row inside the row's upper or lower half, or
    // a row's height below it.
    static QPoint spotOf(FavoritesListView *list, int row, Spot spot) {
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        switch (spot) {
        case Spot::UpperHalf:
            return {rect.center().x(), rect.top() + rect.height() / 4};
        case Spot::LowerHalf:
            return {rect.center().x(), rect.bottom() - rect.height() / 4};
        case Spot::BelowTheRows:
            break;
        }
        return {rect.center().x(), rect.bottom() + rect.height()};
    }

    static QStringList shownIds(const FavoritesListView &list) {
        QStringList ids;
        for (int row = 0; row < list.model()->rowCount(); ++row)
            ids.append(list.model()->index(row, 0).data(FavoritesModel::IdRole).toString());
        return ids;
    }

private Q_SLOTS:
    void initTestCase() {
        TestEnvironment::isolateSettings();
        QVERIFY(m_service.start());
    }

    void init() {
        TestEnvironment::resetStandardStore();
        // Offline: nothing polls, so no new records come in the middle of a drag.
        m_service.setProbeOnline(false);
    }

    void cleanup() {
        m_view.reset();
        m_settings.reset();
        m_center.reset();
    }

    // Where a dropped row lands: before the row whose upper half it is dropped on, after the row
    // whose lower half, at the end below the rows; the list, the stored ids and the log follow. A
    // drop next to the row's own place keeps the order, and is stored and logged like any move.
    // Catches an off-by-one in the drop position (above or below a row, or at the end) and a drop
    // that does not reach the favourites.
    void dropPlacesTheRow_data() {
        QTest::addColumn<int>("dragged");
        QTest::addColumn<int>("target");
        QTest::addColumn<Spot>("spot");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("first below the last")
            << 0 << 3 << Spot::LowerHalf << QStringList{"b", "c", "d", "a"};
        QTest::newRow("first above the last")
            << 0 << 3 << Spot::UpperHalf << QStringList{"b", "c", "a", "d"};
        QTest::newRow("last above the first")
            << 3 << 0 << Spot::UpperHalf << QStringList{"d", "a", "b", "c"};
        QTest::newRow("last below the first")
            << 3 << 0 << Spot::LowerHalf << QStringList{"a", "d", "b", "c"};
        QTest::newRow("second above the fourth")
            << 1 << 3 << Spot::UpperHalf << QStringList{"a", "c", "b", "d"};
        QTest::newRow("second at the end, below the rows")
            << 1 << 3 << Spot::BelowTheRows << QStringList{"a", "c", "d", "b"};
        QTest::newRow("second just below the first, its own place")
            << 1 << 0 << Spot::LowerHalf << QStringList{"a", "b", "c", "d"};
        QTest::newRow("second just above the third, its own place")
            << 1 << 2 << Spot::UpperHalf << QStringList{"a", "b", "c", "d"};
        QTest::newRow("last at the end, its own place")
            << 3 << 3 << Spot::BelowTheRows << QStringList{"a", "b", "c", "d"};
    }
    void dropPlacesTheRow() {
        QFETCH(int, dragged);
        QFETCH(int, target);
        QFETCH(Spot, spot);
        QFETCH(QStringList, order);
        FavoritesListView *list = showFavorites(lettered({"a", "b", "c", "d"}));
        LogCapture log;
        dragRow(list, dragged, spotOf(list, target, spot));
        if (QTest::currentTestFailed())
            return;
        const QStringList expected = lettered(order);
        QCOMPARE(idsOf(m_center->favoriteCoins()), expected);
        QCOMPARE(TestEnvironment::storedInFile(SettingsKeys::favoriteCoins()).toStringList(),
                 expected);
        QCOMPARE(log.count(Log::quotedList(expected)), 1);
        QTRY_COMPARE(shownIds(*list), expected);
    }

    // A row dropped back onto itself stays where it was.
    void dropOntoItselfKeepsTheOrder_data() {
        QTest::addColumn<Spot>("spot");
        QTest::newRow("upper half") << Spot::UpperHalf;
        QTest::newRow("lower half") << Spot::LowerHalf;
    }
    void dropOntoItselfKeepsTheOrder() {
        QFETCH(Spot, spot);
        const QStringList favorites = lettered({"a", "b", "c", "d"});
        FavoritesListView *list = showFavorites(favorites);
        dragRow(list, 2, spotOf(list, 2, spot));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(idsOf(m_center->favoriteCoins()), favorites);
        QCOMPARE(TestEnvironment::storedInFile(SettingsKeys::favoriteCoins()).toStringList(),
                 favorites);
        QCOMPARE(shownIds(*list), favorites);
    }
};

QTEST_MAIN(TestFavoritesDrag)
#include "tst_favoritesdrag.moc"
