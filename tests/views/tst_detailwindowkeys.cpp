// The coin-detail window from the keyboard: Escape and Ctrl+W close it as its close button does.
#include "FakeHttpService.h"
#include "TestEnvironment.h"
#include "market/DataCenter.h"
#include "platform/DefaultsStore.h"
#include "views/CoinDetailWindow.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

// Drives CoinDetailWindow with Escape and Ctrl+W against a fake HTTP service that answers the
// bitcoin detail request. initTestCase must run first: it isolates settings, starts the service
// and builds the one DataCenter that every row shares. Each row sends one key chord, checks the
// window is hidden but not deleted, then reopens it and expects the same widget.
class TestDetailWindowKeys : public QObject {
    Q_OBJECT

    FakeMarketService m_service;
    QNetworkAccessManager m_network;
    std::unique_ptr<DataCenter> m_center;

    // Only id and name are set; the detail for id "bitcoin" comes from the reply registered in
    // initTestCase.
    static CoinPtr bitcoin() {
        auto record = std::make_shared<Coin>();
        record->id = QStringLiteral("bitcoin");
        record->name = QStringLiteral("Bitcoin");
        return record;
    }

private Q_SLOTS:
    void initTestCase() {
        TestEnvironment::isolateSettings();
        QVERIFY(m_service.start());
        m_service.setReply(QStringLiteral("/api/v3/coins/bitcoin"), 200,
                           R"({"id":"bitcoin","name":"Bitcoin","symbol":"btc"})");
        m_center = std::make_unique<DataCenter>(m_service.dataCenterServices(&m_network));
    }

    void cleanupTestCase() { m_center.reset(); }

    // Hidden, not closed for good: the next "About" brings the same window back.
    void keysCloseIt_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier);
    }

    void keysCloseIt() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QTemporaryDir folder;
        DefaultsStore store(folder.filePath(QStringLiteral("window.conf")));
        CoinDetailWindow window(m_center.get(), &store, AboutTokenView::Context{nullptr, nullptr});
        window.showAboutToken(bitcoin());
        // The detail fetch is asynchronous, so this polls until the DataCenter holds a result.
        QTRY_VERIFY(m_center->coin_detail().has_value());
        // QPointer turns null if the widget is deleted, so the check after the key click tells
        // hiding apart from destroying.
        QPointer<QWidget> shown = window.window();
        // Key clicks are only handled once the window is active, hence the wait before sending.
        QApplication::setActiveWindow(shown);
        QVERIFY(QTest::qWaitForWindowActive(shown));
        QTest::keyClick(shown, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(shown);
        QVERIFY(!shown->isVisible());
        window.showAboutToken(bitcoin());
        // Reopening must reuse the hidden top-level widget, not build a new one.
        QCOMPARE(window.window(), shown.data());
        QVERIFY(shown->isVisible());
        QTRY_VERIFY(m_center->coin_detail().has_value());
    }
};

QTEST_MAIN(TestDetailWindowKeys)
#include "tst_detailwindowkeys.moc"
