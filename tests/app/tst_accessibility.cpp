// What a screen reader reads of the popup: the program under at-spi2-core's accessibility bus,
// read from outside through libatspi (python3-gi's Atspi), as Orca reads it.
#include "AccessibilityReader.h"
#include "OfflineServices.h"
#include "PopupApp.h"
#include "RecordIds.h"
#include "TestEnvironment.h"
#include "app/AppDelegate.h"
#include "market/MarketLists.h"
#include "settings/SettingsKeys.h"
#include "views/CoinDetailWindow.h"
#include "views/PopoverView.h"
#include "views/SearchBar.h"

#include <QListView>
#include <QTest>

namespace {

bool hasLine(const QStringList &tree, const QString &line) {
    return tree.contains(line);
}

QStringList linesStartingWith(const QStringList &tree, const QString &start) {
    QStringList found;
    for (const QString &line : tree) {
        if (line.startsWith(start))
            found.append(line);
    }
    return found;
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

    AccessibilityBus m_bus;
    PopupApp m_app;

    PopoverView *view() const { return m_app.view(); }

    QString failure(const QStringList &tree) const {
        return QStringLiteral("read:\n") + tree.join(QLatin1Char('\n'));
    }

private Q_SLOTS:
    void initTestCase() {
        pointServicesAtNothing();
        TestEnvironment::isolateSettings();
        // The accessibility bus of this session, as a desktop session starts it.
        QVERIFY2(m_bus.start(), "needs at-spi2-core");

        TestEnvironment::resetStandardStore();
        m_app.start();
        m_app.open();
        QVERIFY(QTest::qWaitForWindowExposed(m_app.popover()));
    }

    void cleanupTestCase() { m_app.stop(); }

    // The open popup is in the program's tree: its title, a row per favourite that says the
    // coin, its price and its change, and the two header buttons.
    void thePopupIsRead() {
        const QStringList tree = AccessibilityReader::tree();
        QVERIFY2(hasLine(tree, QStringLiteral("label | Quillmore |")), qPrintable(failure(tree)));
        const QStringList rows = linesStartingWith(tree, QStringLiteral("list item | "));
        QCOMPARE(rows.size(), 8);
        QVERIFY2(rows.contains(QStringLiteral("list item | BTC Bitcoin $64,000.50 up 2.35% |")),
                 qPrintable(failure(tree)));
        QVERIFY2(rows.contains(QStringLiteral("list item | ETH Ethereum $3,200.25 down 0.40% |")),
                 qPrintable(failure(tree)));
        QVERIFY2(hasLine(tree, QStringLiteral("push button | Search |")),
                 qPrintable(failure(tree)));
        QVERIFY2(hasLine(tree, QStringLiteral("push button | Menu |")), qPrintable(failure(tree)));
    }

    // In the search mode: the field, the back button, and each result with its "Add" while the
    // coin is no favourite.
    void theSearchIsRead() {
        PopoverView *popover = view();
        QVERIFY(popover);
        popover->toggleSearch();
        QTRY_VERIFY(popover->searchBar()->hasFocus());
        QTest::keyClicks(popover->searchBar(), QStringLiteral("e"));
        QTRY_VERIFY_WITH_TIMEOUT(popover->searchResultsView()->model()->rowCount() >= 2, 20000);

        const QStringList tree = AccessibilityReader::tree();
        QVERIFY2(hasLine(tree, QStringLiteral("push button | Back |")), qPrintable(failure(tree)));
        QVERIFY2(!linesStartingWith(tree, QStringLiteral("text | Search |")).isEmpty(),
                 qPrintable(failure(tree)));
        QVERIFY2(hasLine(tree, QStringLiteral("push button | Clear |")), qPrintable(failure(tree)));
        const QStringList rows = linesStartingWith(tree, QStringLiteral("list item | "));
        QVERIFY2(rows.contains(QStringLiteral("list item | USDT Tether | Add")),
                 qPrintable(failure(tree)));
        // A favourite has no button.
        QVERIFY2(rows.contains(QStringLiteral("list item | ETH Ethereum |")),
                 qPrintable(failure(tree)));
        popover->toggleSearch();
    }

    // The coin-detail window: each figure with its title, the buttons by where they lead, the
    // description by its role, with its text.
    void theCoinDetailIsRead() {
        const QList<CoinPtr> coins = m_app.dataCenter()->favoriteCoins();
        const auto bitcoin = std::find_if(coins.begin(), coins.end(), [](const CoinPtr &coin) {
            return coin && coin->id == QStringLiteral("bitcoin");
        });
        QVERIFY(bitcoin != coins.end());
        CoinDetailWindow *window = m_app.delegate()->coinDetailWindow();
        window->showAboutToken(*bitcoin);
        QTRY_VERIFY_WITH_TIMEOUT(!window->aboutView()->isLoading(), 20000);

        const QStringList tree = AccessibilityReader::tree();
        const QStringList description =
            AccessibilityReader::find(QStringLiteral("text"), QStringLiteral("Description"));
        window->window()->hide();
        for (const char *figure :
             {"Market Rank: #1", "Hashing Algorithm: SHA-256", "Total Volume: $35,123,456,789"}) {
            QVERIFY2(hasLine(tree, QStringLiteral("filler | %1 |").arg(QLatin1String(figure))),
                     qPrintable(failure(tree)));
        }
        QVERIFY2(hasLine(tree, QStringLiteral("push button | homepage | https://bitcoin.org")),
                 qPrintable(failure(tree)));
        QVERIFY2(hasLine(tree, QStringLiteral("text | Description |")), qPrintable(failure(tree)));
        QVERIFY2(!description.isEmpty() &&
                     description.first().contains(
                         QStringLiteral("Bitcoin is the first decentralized digital currency.")),
                 qPrintable(failure(description)));
    }
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
