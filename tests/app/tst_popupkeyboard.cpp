// The popup from the keyboard alone: opened by the shortcut, the header's buttons, the search
// results and the Escape key, on the fake market service.
#include "OfflineServices.h"
#include "OpenMenu.h"
#include "PopupApp.h"
#include "TestEnvironment.h"
#include "market/MarketLists.h"
#include "platform/DefaultsStore.h"
#include "settings/SettingsKeys.h"
#include "views/FavoritesListView.h"
#include "views/FavoritesModel.h"
#include "views/SearchBar.h"

#include <QApplication>
#include <QListView>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

const QKeyCombination ctrlAltK(Qt::ControlModifier | Qt::AltModifier, Qt::Key_K);

} // namespace

class TestPopupKeyboard : public QObject {
    Q_OBJECT

    PopupApp m_app;

    PopoverWindow *popover() const { return m_app.popover(); }
    PopoverView *view() const { return m_app.view(); }
    void open() { m_app.open(); }

    // The search mode with "e" typed and its results listed.
    void search() {
        if (coinList().isEmpty())
            m_app.dataCenter()->fetchSearchList();
        QTRY_VERIFY(!coinList().isEmpty());
        view()->toggleSearch();
        QVERIFY(view()->showSearch());
        QTest::keyClicks(view()->searchBar(), QStringLiteral("e"));
        QTRY_VERIFY_WITH_TIMEOUT(view()->searchResultsView()->model()->rowCount() >= 2, 20000);
    }

    // Makes the result of a coin the current one, with the focus in the list.
    void makeCurrent(const QString &name) {
        QListView *list = view()->searchResultsView();
        list->setFocus(Qt::TabFocusReason);
        const QAbstractItemModel *model = list->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data().toString().contains(name))
                list->setCurrentIndex(model->index(row, 0));
        }
        QVERIFY(list->currentIndex().data().toString().contains(name));
    }

private Q_SLOTS:
    void initTestCase() {
        pointServicesAtNothing();
        TestEnvironment::isolateSettings();
    }

    void init() {
        TestEnvironment::resetStandardStore();
        coinList().clear();
        DefaultsStore::standard()->setValue(
            QStringLiteral("shortcut_togglePopover"),
            QStringLiteral(R"({"carbonKeyCode":40,"carbonModifiers":6144})"));
        m_app.start();
    }

    void cleanup() { m_app.stop(); }

    // Opened by the shortcut, the keys go to the favourites at once, the first row current.
    void theShortcutOpensWithTheFavoritesFocused() {
        m_app.fakes.keys->release(ctrlAltK);
        QVERIFY(popover()->isShown());
        QCOMPARE(popover()->focusWidget(), view()->favoritesView());
        QCOMPARE(view()->favoritesView()->currentIndex().row(), 0);
    }

    // However opened, the popup shows no row selected until the user moves or clicks; the first
    // row is current all the same, for the keys.
    void noRowShowsSelectedOnOpening_data() {
        QTest::addColumn<bool>("byShortcut");
        QTest::newRow("mouse") << false;
        QTest::newRow("shortcut") << true;
    }

    void noRowShowsSelectedOnOpening() {
        QFETCH(bool, byShortcut);
        FavoritesListView *list = view()->favoritesView();
        for (int opening = 0; opening < 2; ++opening) {
            if (byShortcut)
                m_app.fakes.keys->release(ctrlAltK);
            else
                open();
            QVERIFY(popover()->isShown());
            QCOMPARE(popover()->focusWidget(), list);
            QCOMPARE(list->currentIndex().row(), opening);
            QVERIFY(list->selectionModel()->selectedIndexes().isEmpty());
            // The keys select: Down moves to the next row and shows it selected.
            QTest::keyClick(list, Qt::Key_Down);
            QCOMPARE(list->currentIndex().row(), opening + 1);
            QCOMPARE(list->selectionModel()->selectedIndexes(),
                     QModelIndexList{list->currentIndex()});
            QTest::keyClick(list, Qt::Key_Up);
            QCOMPARE(list->selectionModel()->selectedIndexes(),
                     QModelIndexList{list->currentIndex()});
            QTest::keyClick(list, Qt::Key_Down);
            popover()->performClose();
            QVERIFY(!popover()->isShown());
        }
        // A click selects the row clicked.
        open();
        const QModelIndex third = list->model()->index(2, 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(third).center());
        QCOMPARE(list->selectionModel()->selectedIndexes(), QModelIndexList{third});
    }

    // Alt+Up and Alt+Down move the current row one place, in the list and in the stored ids, as
    // a drop does; the row stays current and shows selected.
    void altArrowsMoveTheCurrentRow_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QList<Qt::Key>>("keys");
        QTest::addColumn<QList<int>>("order"); // the rows of before, in their new order
        QTest::addColumn<int>("current");
        QTest::newRow("down") << 0 << QList<Qt::Key>{Qt::Key_Down} << QList<int>{1, 0, 2} << 1;
        QTest::newRow("up") << 2 << QList<Qt::Key>{Qt::Key_Up} << QList<int>{0, 2, 1} << 1;
        QTest::newRow("down twice")
            << 0 << QList<Qt::Key>{Qt::Key_Down, Qt::Key_Down} << QList<int>{1, 2, 0} << 2;
        QTest::newRow("down then up")
            << 1 << QList<Qt::Key>{Qt::Key_Down, Qt::Key_Up} << QList<int>{0, 1, 2} << 1;
        QTest::newRow("up at the top")
            << 0 << QList<Qt::Key>{Qt::Key_Up} << QList<int>{0, 1, 2} << 0;
        QTest::newRow("down at the bottom")
            << 7 << QList<Qt::Key>{Qt::Key_Down} << QList<int>{0, 1, 2} << 7;
    }

    void altArrowsMoveTheCurrentRow() {
        QFETCH(int, row);
        QFETCH(QList<Qt::Key>, keys);
        QFETCH(QList<int>, order);
        QFETCH(int, current);
        open();
        FavoritesListView *list = view()->favoritesView();
        const QStringList before = SettingsKeys::favoriteCoins().value();
        QCOMPARE(before.size(), 8);
        const QString moved = before[row];
        list->selectionModel()->setCurrentIndex(list->model()->index(row, 0),
                                                QItemSelectionModel::NoUpdate);
        for (Qt::Key key : keys)
            QTest::keyClick(list, key, Qt::AltModifier);
        QStringList expected = before;
        for (int i = 0; i < order.size(); ++i)
            expected[i] = before[order[i]];
        QCOMPARE(TestEnvironment::storedInFile(SettingsKeys::favoriteCoins()).toStringList(),
                 expected);
        QStringList shown;
        for (const CoinPtr &coin : m_app.dataCenter()->favoriteCoins())
            shown.append(coin->id.value_or(QString()));
        QCOMPARE(shown, expected);
        QCOMPARE(list->currentIndex().row(), current);
        QCOMPARE(list->currentIndex().data(FavoritesModel::IdRole).toString(), moved);
        QCOMPARE(list->model()->index(current, 0).data(FavoritesModel::IdRole).toString(), moved);
        if (current != row)
            QCOMPARE(list->selectionModel()->selectedIndexes(),
                     QModelIndexList{list->currentIndex()});
    }

    // Shift+F10 opens a context menu as the Menu key does: the current favourite's, and the
    // search field's.
    void shiftF10OpensTheContextMenu_data() {
        QTest::addColumn<bool>("inSearch");
        QTest::addColumn<QString>("item");
        QTest::newRow("favourite") << false << QStringLiteral("About ETH");
        QTest::newRow("search field") << true << QStringLiteral("Select All");
    }

    void shiftF10OpensTheContextMenu() {
        QFETCH(bool, inSearch);
        QFETCH(QString, item);
        open();
        QWidget *focused = view()->favoritesView();
        if (inSearch) {
            view()->toggleSearch();
            focused = view()->searchBar()->focusWidget() ? view()->searchBar()->focusWidget()
                                                         : view()->searchBar();
        } else {
            QTest::keyClick(focused, Qt::Key_Down);
        }
        QCOMPARE(popover()->focusWidget(), focused);
        QStringList texts;
        whenMenuOpens(this, [&](QMenu *menu) {
            for (QAction *action : menu->actions())
                texts.append(action->text().remove(u'&').section(u'\t', 0, 0));
            menu->close();
        });
        QTest::keyClick(popover()->windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(!texts.isEmpty());
        QVERIFY2(texts.contains(item), qPrintable(texts.join(u'|')));
        QVERIFY(popover()->isShown());
    }

    // Enter presses the "+", the back arrow and the menu button as Space does.
    void enterPressesTheHeaderButtons_data() {
        QTest::addColumn<Qt::Key>("key");
        QTest::newRow("Return") << Qt::Key_Return;
        QTest::newRow("keypad Enter") << Qt::Key_Enter;
    }

    void enterPressesTheHeaderButtons() {
        QFETCH(Qt::Key, key);
        open();
        QToolButton *toggle = view()->searchButton();
        toggle->setFocus(Qt::TabFocusReason);
        QTest::keyClick(toggle, key);
        QVERIFY(view()->showSearch());
        toggle->setFocus(Qt::TabFocusReason);
        QTest::keyClick(toggle, key);
        QVERIFY(!view()->showSearch());

        // The menu opens (and runs its own loop until closed).
        QToolButton *more = view()->moreButton();
        bool menuShown = false;
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(QApplication::activePopupWidget());
            menuShown = true;
            QApplication::activePopupWidget()->close();
        });
        more->setFocus(Qt::TabFocusReason);
        QTest::keyClick(more, key);
        QVERIFY(menuShown);
        QVERIFY(popover()->isShown());
    }

    // Enter or Space on a result that is no favourite adds it, as its "Add" button does.
    void keysAddTheCurrentResult_data() {
        QTest::addColumn<Qt::Key>("key");
        QTest::newRow("Return") << Qt::Key_Return;
        QTest::newRow("keypad Enter") << Qt::Key_Enter;
        QTest::newRow("Space") << Qt::Key_Space;
    }

    void keysAddTheCurrentResult() {
        QFETCH(Qt::Key, key);
        open();
        search();
        makeCurrent(QStringLiteral("Tether"));
        QListView *list = view()->searchResultsView();
        QTest::keyClick(list, key);
        QVERIFY(SettingsKeys::favoriteCoins().value().contains(QStringLiteral("tether")));
        QCOMPARE(m_app.fakes.usage->events.count(QStringLiteral("Add Token")), 1);
        // Again on the same (now a favourite): nothing more.
        QTest::keyClick(list, key);
        QCOMPARE(m_app.fakes.usage->events.count(QStringLiteral("Add Token")), 1);
        QVERIFY(popover()->isShown());
        QVERIFY(view()->showSearch());
    }

    // The keyboard's current result is drawn in the highlight colour.
    void theCurrentResultIsHighlighted() {
        open();
        search();
        makeCurrent(QStringLiteral("Tether"));
        QListView *list = view()->searchResultsView();
        const QRect current = list->visualRect(list->currentIndex());
        const QRect other =
            list->visualRect(list->model()->index(list->currentIndex().row() == 0 ? 1 : 0, 0));
        const QImage image = list->viewport()->grab().toImage();
        const QColor highlight = list->palette().color(QPalette::Highlight);
        // The share of a row's pixels in the highlight colour.
        const auto highlighted = [&](const QRect &row) {
            int count = 0;
            for (int y = row.top(); y <= row.bottom(); ++y) {
                for (int x = row.left(); x <= row.right(); ++x)
                    count += image.pixelColor(x, y) == highlight ? 1 : 0;
            }
            return double(count) / (row.width() * row.height());
        };
        QVERIFY2(highlighted(current) > 0.4, qPrintable(QString::number(highlighted(current))));
        QCOMPARE(highlighted(other), 0.0);
    }

    // While searching, Escape leaves the search wherever the focus is in the popup; the next one
    // closes the popup.
    void escapeLeavesTheSearchThenCloses_data() {
        QTest::addColumn<QString>("focus");
        QTest::newRow("search field") << QStringLiteral("field");
        QTest::newRow("results list") << QStringLiteral("list");
        QTest::newRow("after adding a result") << QStringLiteral("added");
        QTest::newRow("back arrow") << QStringLiteral("back");
    }

    void escapeLeavesTheSearchThenCloses() {
        QFETCH(QString, focus);
        open();
        search();
        QWidget *focused = view()->searchBar();
        if (focus == QStringLiteral("list") || focus == QStringLiteral("added")) {
            makeCurrent(QStringLiteral("Tether"));
            focused = view()->searchResultsView();
            if (focus == QStringLiteral("added"))
                QTest::keyClick(focused, Qt::Key_Return);
        } else if (focus == QStringLiteral("back")) {
            focused = view()->searchButton();
        }
        focused->setFocus(Qt::TabFocusReason);
        QTest::keyClick(focused, Qt::Key_Escape);
        QVERIFY(popover()->isShown());
        QVERIFY(!view()->showSearch());
        QCOMPARE(m_app.dataCenter()->search_text(), QString());

        QWidget *now = popover()->focusWidget();
        QVERIFY(now);
        QTest::keyClick(now, Qt::Key_Escape);
        QVERIFY(!popover()->isShown());
    }
};

QTEST_MAIN(TestPopupKeyboard)
#include "tst_popupkeyboard.moc"
