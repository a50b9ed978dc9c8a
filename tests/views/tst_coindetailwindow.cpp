#include "FakeHttpService.h"
#include "LogCapture.h"
#include "NamedCoin.h"
#include "TestEnvironment.h"
#include "market/DataCenter.h"
#include "platform/DefaultsStore.h"
#include "views/CoinDetailWindow.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

QByteArray detailAnswer(const QString &id, const QString &name) {
    return QStringLiteral(
               R"({"id":"%1","name":"%2","symbol":"x","market_data":{"market_cap_rank":3}})")
        .arg(id, name)
        .toUtf8();
}

// Whether some horizontal scroll bar of the window is shown.
bool hasHorizontalScrollBar(const QWidget *window) {
    for (const QScrollBar *bar : window->findChildren<QScrollBar *>())
        if (bar->orientation() == Qt::Horizontal && bar->isVisible())
            return true;
    return false;
}

// Records every height a widget is resized to.
class ResizeRecorder final : public QObject {
public:
    ResizeRecorder(QWidget *widget, QList<int> *heights)
        : m_heights(heights) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Resize)
            m_heights->append(static_cast<QResizeEvent *>(event)->size().height());
        return QObject::eventFilter(watched, event);
    }

private:
    QList<int> *m_heights;
};

} // namespace

Q_DECLARE_METATYPE(std::optional<QRect>)

class TestCoinDetailWindow : public QObject {
    Q_OBJECT

private:
    FakeMarketService m_service;
    QNetworkAccessManager m_network;
    std::unique_ptr<DataCenter> m_center;
    QString m_storePath;

    std::unique_ptr<CoinDetailWindow> makeWindow(DefaultsStore *store) {
        return std::make_unique<CoinDetailWindow>(m_center.get(), store,
                                                  AboutTokenView::Context{nullptr, nullptr});
    }

private Q_SLOTS:
    void initTestCase() {
        const QString folder = TestEnvironment::isolateSettings();
        m_storePath = folder + QStringLiteral("/window-test.conf");
        QVERIFY(m_service.start());
        m_service.setReply(QStringLiteral("/api/v3/coins/bitcoin"), 200,
                           detailAnswer(QStringLiteral("bitcoin"), QStringLiteral("Bitcoin")));
        FakeHttpService::Reply slow{
            200, detailAnswer(QStringLiteral("ethereum"), QStringLiteral("Ethereum"))};
        slow.delay = std::chrono::milliseconds(200);
        m_service.setReply(QStringLiteral("/api/v3/coins/ethereum"), slow);
        // A detail of one figure, and one of every left figure and its categories.
        m_service.setReply(QStringLiteral("/api/v3/coins/short"), 200,
                           detailAnswer(QStringLiteral("short"), QStringLiteral("Short")));
        m_service.setReply(
            QStringLiteral("/api/v3/coins/tall"), 200,
            QByteArray(R"json({"id":"tall","name":"Tall","symbol":"t","hashing_algorithm":"Scrypt",
                "categories":["Cryptocurrency","Layer 1 (L1)","Smart Contract Platform"],
                "market_data":{"market_cap_rank":4,"total_supply":100,"circulating_supply":90,
                "max_supply":100,"market_cap":{"usd":5},"total_volume":{"usd":6},
                "fully_diluted_valuation":{"usd":7}}})json"));
        m_center = std::make_unique<DataCenter>(m_service.dataCenterServices(&m_network));
    }

    // One window for two "About"s, titled by the coin on show; the second coin's detail comes
    // after "Loading...".
    void oneWindowForTwoAbouts() {
        DefaultsStore store(m_storePath);
        const auto window = makeWindow(&store);
        LogCapture log;
        const QString detailPath = QStringLiteral("/api/v3/coins/bitcoin");
        const int asked = m_service.requestCount(detailPath);
        window->showAboutToken(namedCoin(QStringLiteral("bitcoin"), QStringLiteral("Bitcoin")));
        QWidget *first = window->window();
        QVERIFY(first);
        QVERIFY(first->isVisible());
        QVERIFY(first->isWindow());
        // As large as its content, here the loading text.
        QCOMPARE(first->size(), first->sizeHint());
        QVERIFY(log.contains(QStringLiteral("\"about Bitcoin\"")));
        // Named by its coin: it had no title at all.
        QCOMPARE(first->windowTitle(), QStringLiteral("Bitcoin"));
        AboutTokenView *view = window->aboutView();
        QVERIFY(view->isLoading());
        QTRY_COMPARE(view->nameText(), QStringLiteral("Bitcoin"));
        QCOMPARE(m_service.requestCount(detailPath), asked + 1);

        window->showAboutToken(namedCoin(QStringLiteral("ethereum"), QStringLiteral("Ethereum")));
        QCOMPARE(window->window(), first);
        QCOMPARE(first->windowTitle(), QStringLiteral("Ethereum"));
        QCOMPARE(window->aboutView(), view);
        QTRY_VERIFY(view->isLoading());
        QCOMPARE(view->nameText(), QString());
        QTRY_COMPARE(view->nameText(), QStringLiteral("Ethereum"));
        QVERIFY(log.contains(QStringLiteral("\"about Ethereum\"")));
    }

    // Closing hides the window; the next "About" brings the same one back.
    void closedAndReopenedIsTheSameWindow() {
        DefaultsStore store(m_storePath);
        const auto window = makeWindow(&store);
        window->showAboutToken(namedCoin(QStringLiteral("bitcoin"), QStringLiteral("Bitcoin")));
        QPointer<QWidget> first = window->window();
        QVERIFY(first->close());
        QVERIFY(first);
        QVERIFY(!first->isVisible());
        window->showAboutToken(namedCoin(QStringLiteral("bitcoin"), QStringLiteral("Bitcoin")));
        QCOMPARE(window->window(), first.data());
        QVERIFY(first->isVisible());
    }

    // The frame is stored under "About Token" and a new program starts with its place and width;
    // the height is the content's.
    void frameRestoredAfterRestart() {
        const QRect moved(123, 77, 640, 420);
        {
            DefaultsStore store(m_storePath);
            const auto window = makeWindow(&store);
            window->showAboutToken(namedCoin(QStringLiteral("bitcoin"), QStringLiteral("Bitcoin")));
            window->window()->setGeometry(moved);
            QVERIFY(window->window()->close());
        }
        // A fresh reader of the file.
        const QSettings file(m_storePath, QSettings::IniFormat);
        QVERIFY2(
            file.value(CoinDetailWindow::frameKey).toString().contains(QStringLiteral("640 420")),
            qPrintable(file.value(CoinDetailWindow::frameKey).toString()));

        DefaultsStore store(m_storePath);
        const auto window = makeWindow(&store);
        window->showAboutToken(namedCoin(QStringLiteral("bitcoin"), QStringLiteral("Bitcoin")));
        const QRect restored = window->window()->geometry();
        QCOMPARE(restored.topLeft(), moved.topLeft());
        QCOMPARE(restored.width(), moved.width());
        QCOMPARE(restored.height(), window->aboutView()->sizeHint().height());
    }

    // The first opening, with no stored frame, gives the window its content's size, on the
    // screen, once the detail is in. Catches a fixed 480 x 300 window over 800-point content.
    void firstOpeningTakesTheContentsSize() {
        QTemporaryDir folder;
        DefaultsStore store(folder.filePath(QStringLiteral("fresh.conf")));
        const auto window = makeWindow(&store);
        window->showAboutToken(namedCoin(QStringLiteral("bitcoin"), QStringLiteral("Bitcoin")));
        AboutTokenView *view = window->aboutView();
        QTRY_VERIFY(!view->isLoading());
        QWidget *shown = window->window();
        const QRect screen = shown->screen()->availableGeometry();
        // Read again while waiting: the view's size hint settles once its new layout is in.
        QTRY_COMPARE(shown->size(), view->sizeHint().boundedTo(screen.size()));
        QVERIFY(shown->width() >= 800);
        // On a screen exactly as wide as the content the side borders cannot both fit too, and
        // the platform keeps the left one on the screen: there only the height is checked.
        QRect inside = shown->geometry();
        if (shown->frameGeometry().width() > screen.width()) {
            inside.setLeft(screen.left());
            inside.setWidth(screen.width());
        }
        QVERIFY2(screen.contains(inside),
                 qPrintable(CoinDetailWindow::frameText(shown->geometry())));
        QVERIFY(!hasHorizontalScrollBar(shown));
    }

    // A stored frame narrower than the content (as earlier versions stored 480 x 300) is
    // widened to the content and kept on the screen; its place is kept where it fits.
    void storedFrameNeverNarrowerThanTheContent() {
        QTemporaryDir folder;
        DefaultsStore store(folder.filePath(QStringLiteral("narrow.conf")));
        store.setValue(CoinDetailWindow::frameKey, QStringLiteral("0 10 480 300"));
        const auto window = makeWindow(&store);
        window->showAboutToken(namedCoin(QStringLiteral("bitcoin"), QStringLiteral("Bitcoin")));
        AboutTokenView *view = window->aboutView();
        QTRY_VERIFY(!view->isLoading());
        QWidget *shown = window->window();
        QTRY_COMPARE(shown->width(), view->minimumSizeHint().width());
        QVERIFY(shown->width() >= 800);
        // Kept, or moved right by the left border where the platform keeps that on the screen
        // (offscreen does, for a window placed while shown).
        const int border = shown->geometry().left() - shown->frameGeometry().left();
        QVERIFY2(shown->geometry().topLeft() == QPoint(0, 10) ||
                     shown->geometry().topLeft() == QPoint(border, 10),
                 qPrintable(CoinDetailWindow::frameText(shown->geometry())));
        QVERIFY(!hasHorizontalScrollBar(shown));
        // The widened frame is what is stored from then on.
        QVERIFY(CoinDetailWindow::frameFromText(store.value(CoinDetailWindow::frameKey).toString())
                    ->width() >= 800);
    }

    // Each "About" gives the window its content's height, also a shorter one, and never the
    // loading text and a detail together. The window grew by 306 points (the loading text's 300
    // and a gap) at every "About" and never shrank, until its title bar left the screen.
    void heightFollowsTheContent() {
        QTemporaryDir folder;
        DefaultsStore store(folder.filePath(QStringLiteral("heights.conf")));
        const auto window = makeWindow(&store);
        QList<int> heights;
        QString unfit;
        const auto shown = [&](const QString &id, const QString &name) -> int {
            window->showAboutToken(namedCoin(id, name));
            AboutTokenView *view = window->aboutView();
            if (!QTest::qWaitFor([&] { return view->nameText() == name; }, 20000))
                return -1;
            QWidget *frame = window->window();
            // What the test needs of the machine: the detail, with the window's frame, fits the
            // screen (larger fonts make a taller detail).
            const int fitting = frame->screen()->availableGeometry().height() -
                                (frame->frameGeometry().height() - frame->height());
            if (view->sizeHint().height() > fitting) {
                unfit = QStringLiteral("the test screen holds a detail %1 high, \"%2\" is %3 "
                                       "high: fonts larger than the test's?")
                            .arg(fitting)
                            .arg(name)
                            .arg(view->sizeHint().height());
                return -4;
            }
            // Settled: the window as high as the content, on the screen.
            if (!QTest::qWaitFor([&] { return frame->height() == view->sizeHint().height(); },
                                 20000))
                return -2;
            // The title bar too; the side borders may leave a screen narrower than the content.
            const QRect screen = frame->screen()->availableGeometry();
            if (frame->frameGeometry().top() < screen.top() ||
                frame->frameGeometry().bottom() > screen.bottom())
                return -3;
            return frame->height();
        };
        const int first = shown(QStringLiteral("short"), QStringLiteral("Short"));
        QVERIFY2(unfit.isEmpty(), qPrintable(unfit));
        QVERIFY2(first > 0, qPrintable(QString::number(first)));
        // Every size the window takes from here on is recorded.
        ResizeRecorder recorder(window->window(), &heights);
        const int tall = shown(QStringLiteral("tall"), QStringLiteral("Tall"));
        QVERIFY2(unfit.isEmpty(), qPrintable(unfit));
        QVERIFY2(tall > first, qPrintable(QStringLiteral("%1 %2").arg(first).arg(tall)));
        const int back = shown(QStringLiteral("short"), QStringLiteral("Short"));
        QCOMPARE(back, first);
        QCOMPARE(shown(QStringLiteral("tall"), QStringLiteral("Tall")), tall);
        // In between only "Loading..." (300 high) or one detail, never both.
        for (const int height : heights)
            QVERIFY2(height <= std::max(tall, 300), qPrintable(QString::number(height)));
        QVERIFY(heights.contains(300));
    }

    void frameText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QRect>>("frame");
        QTest::newRow("four numbers")
            << "10 20 480 300" << std::optional<QRect>(QRect(10, 20, 480, 300));
        QTest::newRow("negative origin")
            << "-5 -6 480 300" << std::optional<QRect>(QRect(-5, -6, 480, 300));
        QTest::newRow("empty size") << "10 20 0 300" << std::optional<QRect>();
        QTest::newRow("three numbers") << "10 20 480" << std::optional<QRect>();
        QTest::newRow("not a number") << "10 20 wide 300" << std::optional<QRect>();
    }
    void frameText() {
        QFETCH(QString, text);
        QFETCH(std::optional<QRect>, frame);
        QCOMPARE(CoinDetailWindow::frameFromText(text), frame);
        if (frame)
            QCOMPARE(CoinDetailWindow::frameText(*frame), text);
    }
};

QTEST_MAIN(TestCoinDetailWindow)
#include "tst_coindetailwindow.moc"
