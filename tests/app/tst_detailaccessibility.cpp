// What a screen reader reads of the coin-detail window: the program under at-spi2-core's
// accessibility bus, read from outside through libatspi (python3-gi's Atspi), as Orca reads it.
#include "AccessibilityReader.h"
#include "FakeCatalogue.h"
#include "FakeHttpService.h"
#include "NamedCoin.h"
#include "TestEnvironment.h"
#include "market/DataCenter.h"
#include "platform/DefaultsStore.h"
#include "views/AboutTokenView.h"
#include "views/CoinDetailWindow.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QString failure(const QStringList &lines) {
    return QStringLiteral("read:\n") + lines.join(QLatin1Char('\n'));
}

// The fields of a line that find() prints: role, name, description, states, text, actions.
QStringList fields(const QString &line) {
    return line.split(QStringLiteral(" | "));
}

} // namespace

class TestDetailAccessibility : public QObject {
    Q_OBJECT

    AccessibilityBus m_bus;
    QNetworkAccessManager m_network;
    FakeMarketService m_market;
    std::unique_ptr<DataCenter> m_dataCenter;
    QTemporaryDir m_folder;
    std::unique_ptr<DefaultsStore> m_store;
    std::unique_ptr<CoinDetailWindow> m_window;

    // Shows the coin's detail and waits until it is in.
    bool show(const QString &id, const QString &name) {
        m_window->showAboutToken(namedCoin(id, name));
        return QTest::qWaitFor(
            [&] {
                return !m_window->aboutView()->isLoading() &&
                       m_window->aboutView()->nameText() == name;
            },
            20000);
    }

private Q_SLOTS:
    void initTestCase() {
        TestEnvironment::isolateSettings();
        // The accessibility bus of this session, as a desktop session starts it.
        QVERIFY2(m_bus.start(), "needs at-spi2-core");
        QVERIFY(m_market.start());
        serveCatalogue(m_market);
        m_market.setReply(
            QStringLiteral("/api/v3/coins/ethereum"), 200,
            R"({"id":"ethereum","name":"Ethereum","symbol":"eth","market_data":{"market_cap_rank":2},)"
            R"("description":{"en":"Ethereum runs programs."}})");
        m_dataCenter = std::make_unique<DataCenter>(m_market.dataCenterServices(&m_network));
        m_store = std::make_unique<DefaultsStore>(m_folder.filePath(QStringLiteral("window.conf")));
        m_window = std::make_unique<CoinDetailWindow>(m_dataCenter.get(), m_store.get(),
                                                      AboutTokenView::Context{nullptr, nullptr});
        QVERIFY(show(QStringLiteral("bitcoin"), QStringLiteral("Bitcoin")));
        QVERIFY(QTest::qWaitForWindowExposed(m_window->window()));
    }

    void cleanupTestCase() {
        m_window.reset();
        m_dataCenter.reset();
    }

    // Entering the window, a reader names it: a window (it was a nameless "filler") named by its
    // coin, and by the next coin once another is shown.
    void theWindowIsNamedByItsCoin() {
        QVERIFY(show(QStringLiteral("bitcoin"), QStringLiteral("Bitcoin")));
        QStringList found =
            AccessibilityReader::find(QStringLiteral("frame"), QStringLiteral("Bitcoin"));
        QVERIFY2(found.size() == 1, qPrintable(failure(AccessibilityReader::tree())));
        QVERIFY2(fields(found.first())
                     .value(3)
                     .split(QLatin1Char(','))
                     .contains(QStringLiteral("showing")),
                 qPrintable(found.first()));

        QVERIFY(show(QStringLiteral("ethereum"), QStringLiteral("Ethereum")));
        QTRY_COMPARE_WITH_TIMEOUT(
            AccessibilityReader::find(QStringLiteral("frame"), QStringLiteral("Ethereum")).size(),
            1, 20000);
        QVERIFY(AccessibilityReader::find(QStringLiteral("frame"), QStringLiteral("Bitcoin"))
                    .isEmpty());
        // The application's window itself, right below the application.
        const QStringList tree = AccessibilityReader::tree();
        QVERIFY2(tree.value(1) == QStringLiteral("frame | Ethereum |"), qPrintable(failure(tree)));
    }

    // The description is named by its role and its text is read through the text interface,
    // once: its whole text was also its name, so a reader said it twice.
    void theDescriptionIsReadOnce() {
        QVERIFY(show(QStringLiteral("bitcoin"), QStringLiteral("Bitcoin")));
        const QStringList found =
            AccessibilityReader::find(QStringLiteral("text"), QStringLiteral("Description"));
        // One object; its text runs on over the lines that follow.
        QVERIFY2(!found.isEmpty(), qPrintable(failure(AccessibilityReader::tree())));
        QCOMPARE(found.filter(QStringLiteral("text | Description |")).size(), 1);
        QVERIFY2(fields(found.first())
                     .value(4)
                     .startsWith(QStringLiteral("Bitcoin is the first decentralized digital "
                                                "currency.")),
                 qPrintable(found.first()));
        const QStringList tree = AccessibilityReader::tree();
        for (const QString &line : tree)
            QVERIFY2(!fields(line).value(1).contains(QStringLiteral("decentralized")),
                     qPrintable(line));
    }
};

QTEST_MAIN(TestDetailAccessibility)
#include "tst_detailaccessibility.moc"
