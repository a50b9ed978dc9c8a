#include "FakeAppServices.h"
#include "FakeHttpService.h"
#include "FakeStatusNotifierWatcher.h"
#include "ManualClock.h"
#include "NamedCoin.h"
#include "OfflineServices.h"
#include "TestEnvironment.h"
#include "app/AppDelegate.h"
#include "app/EventMonitor.h"
#include "app/PopoverViewController.h"
#include "platform/dbus/StatusNotifierItem.h"
#include "platform/desktop/NamedImages.h"
#include "platform/desktop/OutsideClickMonitor.h"
#include "platform/desktop/PopoverWindow.h"
#include "platform/desktop/SystemStatusItem.h"
#include "views/CoinDetailWindow.h"

#include <QGuiApplication>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <xcb/xcb.h>

// Clicks outside the popup under a real window manager (openbox on the test's own display), with
// other programs' windows: a plain window, and a panel strip that holds the status item and calls
// its Activate as a panel does.
namespace {

const QRect panelStrip(400, 0, 880, 24);
const QPoint itemPosition(1200, 10);
const QRect otherWindow(100, 100, 300, 200);
const QPoint emptyDesktop(100, 700);

// A program of the test's own: started, and ready once it has said so.
class Helper final {
public:
    explicit Helper(const QStringList &arguments) {
        m_process.setProgram(QStringLiteral(QUILLMORE_FAKE_PANEL));
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
                         [this] { m_output += m_process.readAllStandardOutput(); });
        m_process.start();
    }
    ~Helper() {
        m_process.kill();
        m_process.waitForFinished();
    }
    Helper(const Helper &) = delete;
    Helper &operator=(const Helper &) = delete;

    bool waitUntilReady() { return waitFor("ready\n"); }
    bool waitFor(const QByteArray &line) {
        return QTest::qWaitFor([this, line] { return m_output.contains(line); }, 10000);
    }
    void say(const QByteArray &line) { m_process.write(line); }
    const QByteArray &output() const { return m_output; }

private:
    QProcess m_process;
    QByteArray m_output;
};

QString placeOf(const QRect &rect) {
    return QStringLiteral("%1,%2,%3,%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

void xdotool(const QStringList &arguments) {
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), arguments), 0);
}

void clickAt(const QPoint &point) {
    xdotool({"mousemove", QString::number(point.x()), QString::number(point.y()), "click", "1"});
}

// The top-level window under a point, as the X server sees it.
quint32 windowUnder(const QPoint &point) {
    QProcess xdotool;
    xdotool.start("xdotool", {"mousemove", QString::number(point.x()), QString::number(point.y()),
                              "getmouselocation", "--shell"});
    xdotool.waitForFinished();
    for (const QByteArray &line : xdotool.readAllStandardOutput().split('\n')) {
        if (line.startsWith("WINDOW="))
            return line.mid(7).toUInt();
    }
    return 0;
}

xcb_connection_t *x11() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_window_t rootWindow() {
    return xcb_setup_roots_iterator(xcb_get_setup(x11())).data->root;
}

// Where the X server has a window of ours: its top-left on the root window.
QPoint placeOnServer(const QWidget *window) {
    xcb_translate_coordinates_reply_t *reply = xcb_translate_coordinates_reply(
        x11(), xcb_translate_coordinates(x11(), xcb_window_t(window->winId()), rootWindow(), 0, 0),
        nullptr);
    const QPoint at = reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint();
    std::free(reply);
    return at;
}

// Whether a window manager has said that it runs (EWMH's check window on the root).
bool windowManagerRuns() {
    const QByteArray name("_NET_SUPPORTING_WM_CHECK");
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        x11(), xcb_intern_atom(x11(), 0, quint16(name.size()), name.constData()), nullptr);
    if (!atom)
        return false;
    xcb_get_property_reply_t *property = xcb_get_property_reply(
        x11(), xcb_get_property(x11(), 0, rootWindow(), atom->atom, XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    const bool runs = property && xcb_get_property_value_length(property) == 4;
    std::free(property);
    std::free(atom);
    return runs;
}

// Whether someone holds the pointer: a grab of our own on a second connection is refused then.
bool pointerHeld() {
    xcb_connection_t *probe = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(probe)).data->root;
    xcb_grab_pointer_reply_t *reply = xcb_grab_pointer_reply(
        probe,
        xcb_grab_pointer(probe, 0, root, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
                         XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
        nullptr);
    const bool held = reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    std::free(reply);
    xcb_disconnect(probe); // also ends a grab of its own
    return held;
}

xcb_atom_t atomNamed(const QByteArray &name) {
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        x11(), xcb_intern_atom(x11(), 0, quint16(name.size()), name.constData()), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

// The window manager's states of a window of ours.
QList<xcb_atom_t> windowStates(const QWidget *window) {
    QList<xcb_atom_t> states;
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(x11(),
                               xcb_get_property(x11(), 0, xcb_window_t(window->winId()),
                                                atomNamed("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64),
                               nullptr);
    if (reply && reply->format == 32) {
        const auto *values = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
            states.append(values[i]);
    }
    std::free(reply);
    return states;
}

// Counts the presses that reach a window of ours.
class PressCounter final : public QObject {
public:
    explicit PressCounter(QWindow *window)
        : m_window(window) {
        qApp->installEventFilter(this);
    }
    int presses = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == m_window && event->type() == QEvent::MouseButtonPress)
            ++presses;
        return false;
    }

private:
    QWindow *m_window;
};

} // namespace

class TestOutsideClicks : public QObject {
    Q_OBJECT

    QProcess m_windowManager;
    QDBusConnection m_client{QStringLiteral("<none>")};
    QNetworkAccessManager m_network;
    std::unique_ptr<FakeStatusNotifierWatcher> m_watcher;
    std::unique_ptr<FakeMarketService> m_market;
    std::unique_ptr<DataCenter> m_dataCenter;
    std::unique_ptr<AppDelegate> m_delegate;
    FakeAppServices m_fakes;
    ManualClock m_clock;
    OutsideClickMonitor *m_mouse = nullptr;
    SystemStatusItem *m_item = nullptr;

    void launch() {
        m_dataCenter = std::make_unique<DataCenter>(m_market->dataCenterServices(&m_network));
        AppDelegate::Services services = m_fakes.make(m_dataCenter.get());
        auto item =
            std::make_unique<SystemStatusItem>(QDBusConnection::sessionBus(), "quillmore",
                                               NamedImages::applicationIcon(), "Open Quillmore");
        m_item = item.get();
        services.statusItem = std::move(item);
        auto mouse = std::make_unique<OutsideClickMonitor>();
        m_mouse = mouse.get();
        services.mouseMonitor = std::move(mouse);
        services.clock = &m_clock;
        m_delegate = std::make_unique<AppDelegate>(std::move(services));
        m_delegate->applicationDidFinishLaunching();
        QTRY_COMPARE(m_item->mode(), SystemStatusItem::Mode::StatusNotifier);
    }

    PopoverWindow *popover() const { return m_delegate->popover(); }
    QString service() const { return StatusNotifierItem::serviceNameForThisProcess(); }
    QRect available() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // The panel's menu entry, clicked as libdbusmenu-glib panels do.
    void clickMenuEntry() {
        QProcess gdbus;
        gdbus.start("gdbus", {"call", "--session", "--dest", service(), "--object-path", "/MenuBar",
                              "--method", "com.canonical.dbusmenu.EventGroup",
                              "[(1, 'clicked', <0>, uint32 0)]"});
        QTRY_COMPARE(gdbus.state(), QProcess::NotRunning);
        QCOMPARE(gdbus.readAllStandardOutput().trimmed(), QByteArray("(@ai [],)"));
    }

    // Opened by a click on the item as the panel reports it, so that it hangs under the item.
    void openAndHold() {
        m_item->click(QRect(itemPosition, QSize(1, 1)));
        QVERIFY(popover()->isShown());
        QTRY_VERIFY(pointerHeld());
        // A click aimed at the popup lands there only once the window manager has placed it.
        QTRY_COMPARE(placeOnServer(popover()), popover()->geometry().topLeft());
    }

private Q_SLOTS:
    void initTestCase() {
        pointServicesAtNothing();
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        TestEnvironment::isolateSettings();
        m_windowManager.setProgram("openbox");
        m_windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_windowManager.start();
        QVERIFY2(m_windowManager.waitForStarted(), "needs openbox");
        QTRY_VERIFY_WITH_TIMEOUT(windowManagerRuns(), 10000);
        m_client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "client");
    }

    void cleanupTestCase() {
        m_windowManager.terminate();
        m_windowManager.waitForFinished();
    }

    void init() {
        TestEnvironment::resetStandardStore();
        m_watcher = std::make_unique<FakeStatusNotifierWatcher>();
        QVERIFY(m_watcher->start());
        m_market = std::make_unique<FakeMarketService>();
        QVERIFY(m_market->start());
        m_market->setProbeOnline(false);
        launch();
    }

    void cleanup() {
        m_delegate.reset();
        m_dataCenter.reset();
        m_market.reset();
        m_watcher.reset();
    }

    void theWindowIsTheContentSize() {
        openAndHold();
        QCOMPARE(popover()->frameGeometry().size(), QSize(400, 600));
    }

    void menuEntryOpensUnderTheLastActivation() {
        Helper panel({"--panel", "--place", placeOf(panelStrip), "--item", service()});
        QVERIFY(panel.waitUntilReady());
        clickAt(itemPosition);
        QTRY_VERIFY(popover()->isShown());
        m_delegate->togglePopover();
        QVERIFY(!popover()->isShown());
        // Elsewhere now: the pointer is no anchor.
        xdotool({"mousemove", "50", "500"});

        clickMenuEntry();
        QTRY_VERIFY(popover()->isShown());
        const QRect shown = popover()->frameGeometry();
        QVERIFY2(shown.top() > itemPosition.y(), qPrintable(QString::number(shown.top())));
        QVERIFY(shown.right() <= available().right());
        QVERIFY(shown.left() >= available().left());
        QVERIFY(shown.contains(shown.center().x(), itemPosition.y() + 50));
        QVERIFY(qAbs(shown.center().x() - itemPosition.x()) <= 200);
    }

    // No click position yet (a panel that only shows the menu): the pointer is on the menu entry
    // beside the item, here near a bottom panel.
    void menuEntryWithoutActivationOpensBesideThePointer() {
        const QPoint pointer(600, available().bottom() - 10);
        xdotool({"mousemove", QString::number(pointer.x()), QString::number(pointer.y())});
        clickMenuEntry();
        QTRY_VERIFY(popover()->isShown());
        const QRect shown = popover()->frameGeometry();
        QVERIFY2(shown.bottom() < pointer.y(), qPrintable(QString::number(shown.bottom())));
        QVERIFY(pointer.y() - shown.bottom() <= 10);
        QVERIFY(shown.left() <= pointer.x() && pointer.x() <= shown.right());
        QVERIFY(available().contains(shown));
    }

    // A panel's menu still holds pointer and keyboard when its entry opens the popup (GNOME's
    // does), and lets go a moment later: the popup takes them then, so that an outside click or
    // Escape still closes it.
    void menuEntryWhileThePanelMenuHoldsTheGrab_data() {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("outside click") << false;
        QTest::newRow("Escape") << true;
    }

    void menuEntryWhileThePanelMenuHoldsTheGrab() {
        QFETCH(bool, byEscape);
        Helper menu({"--grab"});
        QVERIFY(menu.waitFor("grabbed\n"));
        clickMenuEntry();
        QTRY_VERIFY(popover()->isShown());
        QVERIFY(!popover()->holdsInput());
        menu.say("release\n");
        QVERIFY(menu.waitFor("released\n"));
        QTRY_VERIFY(popover()->holdsInput());
        QVERIFY(pointerHeld());
        if (byEscape)
            xdotool({"key", "Escape"});
        else
            clickAt(emptyDesktop);
        QTRY_VERIFY(!popover()->isShown());
    }

    // A menu that holds the grab longer than the popup keeps asking: the popup takes it when the
    // pointer next enters it, so that an outside click still closes it.
    void grabTakenOnEnterAfterTheRetriesEnd() {
        Helper menu({"--grab"});
        QVERIFY(menu.waitFor("grabbed\n"));
        clickMenuEntry();
        QTRY_VERIFY(popover()->isShown());
        QTRY_VERIFY_WITH_TIMEOUT(!popover()->isRetryingGrab(), 20000);
        QVERIFY(!popover()->holdsInput());
        menu.say("release\n");
        QVERIFY(menu.waitFor("released\n"));
        QVERIFY(!pointerHeld());
        QTRY_COMPARE(placeOnServer(popover()), popover()->geometry().topLeft());

        xdotool(
            {"mousemove", QString::number(emptyDesktop.x()), QString::number(emptyDesktop.y())});
        const QPoint inside = popover()->frameGeometry().center();
        xdotool({"mousemove", QString::number(inside.x()), QString::number(inside.y())});
        QTRY_VERIFY(popover()->holdsInput());
        QVERIFY(pointerHeld());
        clickAt(emptyDesktop);
        QTRY_VERIFY(!popover()->isShown());
    }

    void outsideClickCloses_data() {
        QTest::addColumn<QPoint>("where");
        QTest::addColumn<bool>("onTheRoot");
        QTest::newRow("another program's window") << otherWindow.center() << false;
        QTest::newRow("the root window") << emptyDesktop << true;
        QTest::newRow("the panel beside the item") << QPoint(panelStrip.left() + 10, 10) << false;
        QTest::newRow("the item") << itemPosition << false;
    }

    void outsideClickCloses() {
        QFETCH(QPoint, where);
        QFETCH(bool, onTheRoot);
        Helper other({"--place", placeOf(otherWindow)});
        QVERIFY(other.waitUntilReady());
        Helper panel({"--panel", "--place", placeOf(panelStrip)});
        QVERIFY(panel.waitUntilReady());
        // The click lands where the row says, not on something the window manager put there. The
        // helpers say they are ready when shown, which the X server may not have mapped yet.
        QTRY_COMPARE(windowUnder(where) == rootWindow(), onTheRoot);
        openAndHold();
        QCOMPARE(m_mouse->installedCount(), 1);
        QVERIFY(!popover()->frameGeometry().contains(where));

        clickAt(where);
        QTRY_VERIFY(!popover()->isShown());
        QCOMPARE(m_mouse->installedCount(), 0);
    }

    // A menu of the popup takes the grab while open; once closed, the popup holds it again.
    void aMenuClosingGivesTheGrabBack() {
        openAndHold();
        QMenu menu;
        menu.addAction(QStringLiteral("Preference"));
        menu.popup(popover()->frameGeometry().center());
        QTRY_VERIFY(menu.isVisible());
        menu.hide();
        QTRY_VERIFY(popover()->holdsInput());
        QTRY_VERIFY(pointerHeld());
        clickAt(emptyDesktop);
        QTRY_VERIFY(!popover()->isShown());
    }

    void clickInsideKeepsItOpen() {
        openAndHold();
        PressCounter presses(popover()->windowHandle());
        clickAt(popover()->frameGeometry().center());
        QTRY_COMPARE(presses.presses, 1);
        QVERIFY(popover()->isShown());
        QCOMPARE(m_mouse->installedCount(), 1);
    }

    void clickOnTheItemClosesWithoutReopening() {
        Helper panel({"--panel", "--place", placeOf(panelStrip), "--item", service()});
        QVERIFY(panel.waitUntilReady());
        clickAt(itemPosition);
        QTRY_VERIFY(popover()->isShown());
        QTRY_VERIFY(pointerHeld());

        clickAt(itemPosition);
        QTRY_VERIFY(!popover()->isShown());
        // The popup lets go of the pointer as it hides; until the X server has seen that, a press
        // still comes to us and never reaches the panel.
        QTRY_VERIFY(!pointerHeld());
        // The next click reaches the panel, which opens the popup again: had the closing click
        // reached it too, it would have said so first (and toggled once more).
        m_clock.advance(std::chrono::seconds(1));
        clickAt(itemPosition);
        QTRY_VERIFY2(popover()->isShown(), panel.output().constData());
        QTRY_VERIFY(panel.output().contains("pressed 2\n"));
        QVERIFY2(!panel.output().contains("pressed 3\n"), panel.output().constData());
    }

    // Taskbars and pagers leave the popup out, as they leave out a menu; the window manager drops
    // the states when the popup hides, so they are there at each opening.
    void thePopupStaysOutOfTaskbarsAndPagers() {
        for (int opening = 1; opening <= 2; ++opening) {
            openAndHold();
            const QList<xcb_atom_t> states = windowStates(popover());
            QVERIFY(states.contains(atomNamed("_NET_WM_STATE_SKIP_TASKBAR")));
            QVERIFY(states.contains(atomNamed("_NET_WM_STATE_SKIP_PAGER")));
            QVERIFY(states.contains(atomNamed("_NET_WM_STATE_ABOVE")));
            m_delegate->togglePopover();
            QVERIFY(!popover()->isShown());
        }
    }

    // "About" brings the coin-detail window to the front: the popup closes each time, so that it
    // neither covers the window nor keeps the pointer and the keyboard from it.
    void aboutClosesThePopupEachTime() {
        const CoinPtr coin = namedCoin(QStringLiteral("bitcoin"), QStringLiteral("Bitcoin"));
        auto *controller = static_cast<PopoverViewController *>(popover()->content());
        for (int about = 1; about <= 2; ++about) {
            openAndHold();
            Q_EMIT controller->rootView()->aboutTokenRequested(coin);
            QTRY_VERIFY(!popover()->isShown());
            QWidget *detail = m_delegate->coinDetailWindow()->window();
            QTRY_VERIFY(detail->isActiveWindow());
            QTRY_VERIFY(!pointerHeld());
            QCOMPARE(m_mouse->installedCount(), 0);
        }
    }
};

QTEST_MAIN(TestOutsideClicks)
#include "tst_outsideclicks.moc"
