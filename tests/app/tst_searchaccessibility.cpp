// What a screen reader receives from the popup's search, offline banner and "…" button: the
// program under at-spi2-core's accessibility bus, its events and actions read from outside
// through libatspi, as Orca receives them.
#include "AccessibilityReader.h"
#include "FakeMarketData.h"
#include "OfflineServices.h"
#include "PopupApp.h"
#include "TestEnvironment.h"
#include "platform/ConnectivityMonitor.h"
#include "settings/SettingsKeys.h"
#include "views/FavoritesListView.h"
#include "views/NotificationView.h"
#include "views/PopoverView.h"
#include "views/SearchBar.h"
#include "views/SearchResultsModel.h"
#include "views/SearchRow.h"

#include <QListView>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>

namespace {

// A line of the listener for an announcement that shows: "object:state-changed:showing |
// notification | name".
std::function<bool(const QString &)> alertShown(const QString &name) {
    return [name](const QString &line) {
        return line.startsWith(QStringLiteral("object:state-changed:showing | notification | %1 |")
                                   .arg(name)) &&
               line.section(QStringLiteral(" | "), 4, 4) == QStringLiteral("1");
    };
}

} // namespace

class TestSearchAccessibility : public QObject {
    Q_OBJECT

    AccessibilityBus m_bus;
    AccessibilityListener m_listener;
    PopupApp m_app;

    PopoverView *view() const { return m_app.view(); }

    // What the reader received, printed in full (a failure's message is cut short).
    QString heard() {
        const QStringList events = m_listener.events();
        for (const QString &event : events)
            qWarning().noquote() << "heard:" << event;
        return QStringLiteral("%1 events heard (above)").arg(events.size());
    }

    // Opens the search and types the text; returns once its results are in the list.
    void search(const QString &text) {
        PopoverView *popover = view();
        if (!popover->showSearch())
            popover->toggleSearch();
        else
            popover->searchBar()->setFocus(Qt::BacktabFocusReason);
        QTRY_VERIFY(popover->searchBar()->hasFocus());
        popover->searchBar()->clear();
        QTest::keyClicks(popover->searchBar(), text);
    }

private Q_SLOTS:
    void initTestCase() {
        pointServicesAtNothing();
        TestEnvironment::isolateSettings();
        QVERIFY2(m_bus.start(), "needs at-spi2-core");

        TestEnvironment::resetStandardStore();
        m_app.start();
        m_app.open();
        QVERIFY(QTest::qWaitForWindowExposed(m_app.popover()));

        // The program sends events once the registry told it a reader listens.
        QVERIFY(m_listener.start());
        PopoverView *popover = view();
        bool onList = false;
        QVERIFY(m_listener.primed(
            [&] {
                onList = !onList;
                if (onList)
                    popover->favoritesView()->setFocus(Qt::OtherFocusReason);
                else
                    popover->searchButton()->setFocus(Qt::OtherFocusReason);
            },
            [](const QString &line) {
                return line.startsWith(QStringLiteral("object:state-changed:focused"));
            }));
    }

    void cleanupTestCase() { m_app.stop(); }

    void cleanup() {
        if (view()->showSearch())
            view()->toggleSearch();
    }

    // When the results for the typed text arrive, their number is read out, or that there are
    // none. Catches results that change silently.
    void resultsAreAnnounced() {
        m_listener.clear();
        search(QStringLiteral("e"));
        QTRY_VERIFY_WITH_TIMEOUT(view()->searchResultsModel()->rowCount() >= 2, 20000);
        const int count = view()->searchResultsModel()->rowCount();
        QVERIFY2(m_listener.waitFor(alertShown(QStringLiteral("%1 results").arg(count))),
                 qPrintable(heard()));

        m_listener.clear();
        search(QStringLiteral("qqqqqqq"));
        QVERIFY2(m_listener.waitFor(alertShown(QStringLiteral("No results"))), qPrintable(heard()));
        QCOMPARE(view()->searchResultsModel()->rowCount(), 0);
        // The visible texts stay as they were: nothing is drawn for the announcement.
        QVERIFY(AccessibilityReader::find(QStringLiteral("label"), QStringLiteral("No results"))
                    .isEmpty());
    }

    // Tab from the field into the results reads the current result, for every search. Catches a
    // list whose own focus reaches the reader after the result's, so that the reader says only
    // "Search results".
    void tabIntoTheResultsReadsTheCurrentOne_data() {
        QTest::addColumn<QStringList>("searches");
        QTest::newRow("first search") << QStringList{QStringLiteral("tether")};
        QTest::newRow("after another search")
            << QStringList{QStringLiteral("e"), QStringLiteral("tether")};
    }
    void tabIntoTheResultsReadsTheCurrentOne() {
        QFETCH(QStringList, searches);
        for (const QString &text : searches) {
            m_listener.clear();
            search(text);
            QVERIFY2(m_listener.waitFor([](const QString &line) {
                return line.startsWith(
                    QStringLiteral("object:state-changed:showing | notification | "));
            }),
                     qPrintable(heard()));
            QTRY_VERIFY(view()->searchBar()->hasFocus());
            m_listener.clear();
            QTest::keyClick(view()->searchBar(), Qt::Key_Tab);
            QTRY_VERIFY_WITH_TIMEOUT(view()->searchResultsView()->hasFocus(), 20000);
            const QString current =
                view()->searchResultsView()->currentIndex().data(Qt::AccessibleTextRole).toString();
            const QString first =
                view()->searchResultsModel()->index(0).data(Qt::AccessibleTextRole).toString();
            QCOMPARE(current, first);
            // The last focus a reader hears is the result's, after the list's own.
            const auto focusedAt = [](const QString &line, const QString &what) {
                return line.startsWith(QStringLiteral("object:state-changed:focused | ") + what +
                                       QStringLiteral(" |")) &&
                       line.section(QStringLiteral(" | "), 4, 4) == QStringLiteral("1");
            };
            const QString item = QStringLiteral("list item | ") + first;
            const QString list = QStringLiteral("list | Search results");
            const auto resultReadLast = [&] {
                const QStringList events = m_listener.events();
                qsizetype lastList = -1;
                qsizetype lastItem = -1;
                for (qsizetype i = 0; i < events.size(); ++i) {
                    if (focusedAt(events[i], list))
                        lastList = i;
                    if (focusedAt(events[i], item))
                        lastItem = i;
                }
                return lastList >= 0 && lastItem > lastList;
            };
            QTRY_VERIFY_WITH_TIMEOUT(resultReadLast(), 20000);
            const QStringList focused = AccessibilityReader::focused();
            QVERIFY2(std::any_of(focused.begin(), focused.end(),
                                 [&](const QString &line) {
                                     return line.startsWith(QStringLiteral("list item | ") + first);
                                 }),
                     qPrintable(focused.join('\n')));
        }
    }

    // Pressing "Add" reads out the coin that was added.
    void addIsAnnounced() {
        m_listener.clear();
        search(QStringLiteral("tether"));
        QVERIFY2(m_listener.waitFor(alertShown(QStringLiteral("1 result"))), qPrintable(heard()));
        QTRY_COMPARE(view()->searchResultsModel()->rowCount(), 1);
        QListView *list = view()->searchResultsView();
        const QModelIndex tether = view()->searchResultsModel()->index(0);
        QCOMPARE(tether.data(SearchResultsModel::IdRole).toString(), QStringLiteral("tether"));
        auto *row = qobject_cast<SearchRow *>(list->itemDelegate());
        QVERIFY(row && row->showsAddButton(tether));
        QStyleOptionViewItem option;
        option.initFrom(list->viewport());
        option.rect = list->visualRect(tether);
        option.widget = list;
        const QPoint button = row->addButtonRect(option).center();
        m_listener.clear();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, button);
        QTRY_VERIFY(SettingsKeys::favoriteCoins().value().contains(QStringLiteral("tether")));
        QVERIFY2(m_listener.waitFor(alertShown(QStringLiteral("Tether added to Favorites"))),
                 qPrintable(heard()));
    }

    // The offline banner is a notification, read out as it appears.
    void offlineBannerIsAnAlert() {
        PopoverView *popover = view();
        const QString tips = popover->banner()->tips();
        m_listener.clear();
        m_app.market()->setProbeOnline(false);
        m_app.market()->setMarkets("down", 503);
        m_app.dataCenter()->connectivity()->checkConnectivity();
        QTRY_VERIFY_WITH_TIMEOUT(popover->isBannerShown(), 20000);
        QVERIFY2(m_listener.waitFor(alertShown(tips)), qPrintable(heard()));
        const QStringList alerts = AccessibilityReader::find(QStringLiteral("notification"), tips);
        QCOMPARE(alerts.size(), 1);
        QVERIFY2(alerts.first().contains(QStringLiteral("showing")), qPrintable(alerts.first()));

        m_app.market()->setProbeOnline(true);
        serveDefaultFavorites(*m_app.market());
        m_app.dataCenter()->connectivity()->checkConnectivity();
        QTRY_VERIFY_WITH_TIMEOUT(!popover->isBannerShown(), 20000);
    }

    // The "…" button's "ShowMenu" action opens the menu. Catches an action that answers yes and
    // opens nothing.
    void moreButtonShowMenuOpensTheMenu() {
        QMenu *menu = view()->moreButton()->menu();
        QVERIFY(menu);
        QVERIFY(!menu->isVisible());
        const QStringList buttons =
            AccessibilityReader::find(QStringLiteral("push button"), QStringLiteral("Menu"));
        QCOMPARE(buttons.size(), 1);
        QVERIFY2(buttons.first().endsWith(QStringLiteral("ShowMenu")) ||
                     buttons.first().contains(QStringLiteral("ShowMenu,")),
                 qPrintable(buttons.first()));
        // The open menu runs its own event loop, inside the test's wait for the reader: it is
        // seen and closed from there.
        bool opened = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, menu, [&] {
            if (!menu->isVisible())
                return;
            opened = !menu->actions().isEmpty();
            menu->close();
        });
        watch.start(20);
        QVERIFY(AccessibilityReader::act(QStringLiteral("push button"), QStringLiteral("Menu"),
                                         QStringLiteral("ShowMenu")));
        QTRY_VERIFY_WITH_TIMEOUT(opened, 20000);
        QTRY_VERIFY(!menu->isVisible());
    }
};

QTEST_MAIN(TestSearchAccessibility)
#include "tst_searchaccessibility.moc"
