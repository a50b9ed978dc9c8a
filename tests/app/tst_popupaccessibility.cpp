// What a screen reader reads of the popup as the user moves in it: the window it enters, the row
// it lands on, the menu it opens and the row after a removal, through the accessibility bus.
#include "AccessibilityReader.h"
#include "OfflineServices.h"
#include "OpenMenu.h"
#include "PopupApp.h"
#include "TestEnvironment.h"
#include "views/FavoritesListView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <algorithm>

namespace {

// The row texts a reader reads, in the order of the default favourites.
QString rowText(int row) {
    static const QStringList texts{
        QStringLiteral("BTC Bitcoin $64,000.50 up 2.35%"),
        QStringLiteral("ETH Ethereum $3,200.25 down 0.40%"),
        QStringLiteral("BNB BNB $585.10 up 1.12%"),
        QStringLiteral("ADA Cardano $0.4512 down 3.27%"),
        QStringLiteral("DOT Polkadot $7.03 down 0.00%"),
        QStringLiteral("UNI Uniswap $9.87 up 5.50%"),
        QStringLiteral("SOL Solana $142.80 up 4.01%"),
        QStringLiteral("DOGE Dogecoin $0.1234 down 1.23%"),
    };
    return texts.value(row);
}

bool isFocusEvent(const QString &line) {
    return line.startsWith(QStringLiteral("focus: | "));
}

// Counts the key releases it receives.
class KeyReleases final : public QWidget {
public:
    int count = 0;

protected:
    void keyReleaseEvent(QKeyEvent *event) override {
        ++count;
        QWidget::keyReleaseEvent(event);
    }
};

} // namespace

class TestPopupAccessibility : public QObject {
    Q_OBJECT

    AccessibilityBus m_bus;
    AccessibilityListener m_listener;
    PopupApp m_app;

    PopoverWindow *popover() const { return m_app.popover(); }
    PopoverView *view() const { return m_app.view(); }
    FavoritesListView *list() const { return view()->favoritesView(); }
    void open() { m_app.open(); }

    // The last focus event a reader received, once the object got the focus after the list
    // took it (the list's own focus event, read last, would hide it).
    QString lastFocusAfterTheList(const QString &role, const QString &name) {
        const QString list = QStringLiteral("focus: | list | Favorites |");
        const QString wanted = QStringLiteral("focus: | %1 | %2 |").arg(role, name);
        const bool came = QTest::qWaitFor(
            [&] {
                const QStringList lines = m_listener.events();
                const auto listFocus =
                    std::find_if(lines.cbegin(), lines.cend(),
                                 [&](const QString &line) { return line.startsWith(list); });
                return std::any_of(listFocus, lines.cend(),
                                   [&](const QString &line) { return line.startsWith(wanted); });
            },
            20000);
        QStringList focus;
        for (const QString &line : m_listener.events()) {
            if (isFocusEvent(line))
                focus.append(line);
        }
        const QString last = focus.isEmpty() ? QString() : focus.last();
        return came ? last : QStringLiteral("not after the list; last: ") + last;
    }

    QString events() { return m_listener.events().join(QLatin1Char('\n')); }

private Q_SLOTS:
    void initTestCase() {
        pointServicesAtNothing();
        TestEnvironment::isolateSettings();
        QVERIFY2(m_bus.start(), "needs at-spi2-core");
        QVERIFY(m_listener.start());
    }

    void init() {
        TestEnvironment::resetStandardStore();
        m_app.start();
        // The program sends events once the registry told it a reader listens.
        open();
        QVERIFY(m_listener.primed(
            [this] {
                view()->searchButton()->setFocus(Qt::TabFocusReason);
                list()->setFocus(Qt::TabFocusReason);
            },
            [](const QString &line) {
                return line.startsWith(QStringLiteral("focus: | list |"));
            }));
        popover()->performClose();
        QTRY_VERIFY(!popover()->isVisible());
        m_listener.clear();
    }

    void cleanup() { m_app.stop(); }

    // The reader's bridge holds a copy of each key until the reader has seen it; the keys reach
    // the program in order, so once a last one is through none is held when the program ends.
    void cleanupTestCase() {
        KeyReleases last;
        QTest::keyClick(&last, Qt::Key_A);
        QTRY_COMPARE_WITH_TIMEOUT(last.count, 1, 20000);
    }

    // The popup is a window titled by the program's name, and a reader is told it entered it.
    void thePopupIsATitledWindow() {
        open();
        QVERIFY2(
            m_listener.waitForContaining(QStringLiteral("window:activate | frame | Quillmore")),
            qPrintable(events()));
        const QStringList tree = AccessibilityReader::tree();
        QVERIFY2(tree.contains(QStringLiteral("frame | Quillmore |")),
                 qPrintable(tree.join(QLatin1Char('\n'))));
        QVERIFY(!tree.contains(QStringLiteral("filler | Quillmore |")));
    }

    // Whenever the list takes the focus, the current row is what a reader reads: the row gets
    // the focus after the list.
    void theCurrentRowIsRead_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("opening") << QStringLiteral("open");
        QTest::newRow("opening again on another row") << QStringLiteral("reopen");
        QTest::newRow("Tab back into the list") << QStringLiteral("tab");
    }

    void theCurrentRowIsRead() {
        QFETCH(QString, how);
        int row = 0;
        open();
        if (how == QStringLiteral("reopen")) {
            // A reader sees each key first: the list gets it a moment later.
            QTest::keyClick(list(), Qt::Key_Down);
            QTRY_COMPARE_WITH_TIMEOUT(list()->currentIndex().row(), 1, 20000);
            QTest::keyClick(list(), Qt::Key_Down);
            QTRY_COMPARE_WITH_TIMEOUT(list()->currentIndex().row(), 2, 20000);
            row = 2;
            popover()->performClose();
            QTRY_VERIFY(!popover()->isVisible());
            m_listener.clear();
            open();
        } else if (how == QStringLiteral("tab")) {
            view()->moreButton()->setFocus(Qt::TabFocusReason);
            QVERIFY(m_listener.waitForContaining(QStringLiteral("focus: | push button | Menu |")));
            m_listener.clear();
            QTest::keyClick(view()->moreButton(), Qt::Key_Tab);
            QTRY_COMPARE_WITH_TIMEOUT(popover()->focusWidget(), list(), 20000);
        }
        QCOMPARE(list()->currentIndex().row(), row);
        QCOMPARE(lastFocusAfterTheList(QStringLiteral("list item"), rowText(row)),
                 QStringLiteral("focus: | list item | %1 |  | 0 | list item:%1").arg(rowText(row)));
        const QStringList focused = AccessibilityReader::focused();
        QVERIFY2(!focused.filter(QStringLiteral("list item | %1 |").arg(rowText(row))).isEmpty(),
                 qPrintable(focused.join(QLatin1Char('\n'))));
    }

    // A menu opened from the keyboard says so at once: its first item takes the focus.
    void aKeyboardMenuReadsItsFirstItem_data() {
        QTest::addColumn<bool>("moreMenu");
        QTest::newRow("a row's menu, Shift+F10") << false;
        QTest::newRow("the \"…\" menu, Space") << true;
    }

    void aKeyboardMenuReadsItsFirstItem() {
        QFETCH(bool, moreMenu);
        open();
        if (moreMenu) {
            view()->moreButton()->setFocus(Qt::TabFocusReason);
            QVERIFY(m_listener.waitForContaining(QStringLiteral("focus: | push button | Menu |")));
        }
        QString read;
        bool menuClosed = false;
        whenMenuOpens(this, [&](QMenu *menu) {
            const QString first = menu->actions().constFirst()->text();
            const QString wanted = QStringLiteral("focus: | menu item | %1 |").arg(first);
            if (m_listener.waitForContaining(wanted))
                read = m_listener.events().filter(wanted).constLast();
            menu->close();
            menuClosed = true;
        });
        if (moreMenu)
            QTest::keyClick(popover()->windowHandle(), Qt::Key_Space);
        else
            QTest::keyClick(popover()->windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY_WITH_TIMEOUT(menuClosed, 20000);
        QVERIFY2(!read.isEmpty(), qPrintable(events()));
    }

    // After "Remove from List" the row that took the removed one's place is current and read; the
    // last row's removal makes the new last row current.
    void removingLeavesANeighbourCurrent_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("nextRow");
        QTest::addColumn<QString>("next");
        QTest::newRow("a middle row") << 2 << 2 << rowText(3);
        QTest::newRow("the last row") << 7 << 6 << rowText(6);
        QTest::newRow("the first row") << 0 << 0 << rowText(1);
    }

    void removingLeavesANeighbourCurrent() {
        QFETCH(int, row);
        QFETCH(int, nextRow);
        QFETCH(QString, next);
        open();
        list()->setCurrentIndex(list()->model()->index(row, 0));
        whenMenuOpens(this, [](QMenu *menu) {
            // As a chosen item does: the menu closes, then the item acts.
            for (QAction *action : menu->actions()) {
                if (action->text() == QStringLiteral("Remove from List")) {
                    menu->close();
                    action->trigger();
                }
            }
        });
        QTest::keyClick(popover()->windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
        QTRY_COMPARE_WITH_TIMEOUT(list()->model()->rowCount(), 7, 20000);
        QCOMPARE(m_app.dataCenter()->favoriteCoins().size(), 7);
        QVERIFY(list()->hasFocus());
        QCOMPARE(list()->currentIndex().row(), nextRow);
        QCOMPARE(list()->currentIndex().data(Qt::AccessibleTextRole).toString(), next);
        QCOMPARE(lastFocusAfterTheList(QStringLiteral("list item"), next),
                 QStringLiteral("focus: | list item | %1 |  | 0 | list item:%1").arg(next));
        const QStringList focused = AccessibilityReader::focused();
        QVERIFY2(!focused.filter(QStringLiteral("list item | %1 |").arg(next)).isEmpty(),
                 qPrintable(focused.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestPopupAccessibility)
#include "tst_popupaccessibility.moc"
