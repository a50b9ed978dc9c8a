/*
 * Drives the program's global shortcuts and popup focus handling against a real X display. Keys
 * are sent through xdotool, the shortcuts go through the XCB backend, and a native event filter
 * counts the key events that reach the program. Each test records its shortcut in the store that
 * init resets, and only then calls launch, which builds the data center and the delegate with fake
 * services. cleanup destroys the delegate before the data center and the market. The focus tests
 * move the X input focus or send focus events, then check whether the popup closes and whether the
 * outside-click monitor is installed.
 */
#include "FakeAppServices.h"
#include "FakeHttpService.h"
#include "FakeMouseMonitor.h"
#include "LogCapture.h"
#include "OfflineServices.h"
#include "TestEnvironment.h"
#include "app/AppDelegate.h"
#include "platform/ConnectivityMonitor.h"
#include "platform/DefaultsStore.h"
#include "platform/desktop/OutsideClickMonitor.h"
#include "platform/desktop/PopoverWindow.h"
#include "platform/xcb/XcbShortcutBackend.h"
#include "settings/SettingsKeys.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {

// Sees the key events that reach the program (only grabbed ones do), before the shortcut service
// consumes them.
class KeyEventCounter final : public QAbstractNativeEventFilter {
public:
    // The filter only counts; it always returns false, so every event still reaches the shortcut
    // service.
    int presses = 0;
    int releases = 0;
    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The high bit of response_type marks an event sent by another client; masking it off
        // counts such events with real ones.
        const quint8 kind = event->response_type & 0x7F;
        if (kind == XCB_KEY_PRESS)
            ++presses;
        else if (kind == XCB_KEY_RELEASE)
            ++releases;
        return false;
    }
};

// Sends key events through XTEST.
void xdotool(const QStringList &arguments) {
    // QProcess::execute waits for xdotool to exit, and any nonzero exit status fails the check.
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), arguments), 0);
}

// A focus change event on a window of ours, as the X server sends it.
void sendFocusEvent(quint8 type, quint8 mode, const QWindow *window) {
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // Zero-initialised, so every field not set below is zero.
    xcb_focus_in_event_t event{};
    event.response_type = type;
    event.detail = XCB_NOTIFY_DETAIL_NONLINEAR;
    // The event is addressed to the popup's own X window and sent with propagate off and the
    // focus-change mask, so only that window receives it.
    event.event = xcb_window_t(window->winId());
    event.mode = mode;
    xcb_send_event(x11->connection(), 0, event.event, XCB_EVENT_MASK_FOCUS_CHANGE,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(x11->connection());
}

// The combination that the backend test grabs directly, also compared with what released reports.
const QKeyCombination ctrlAltK(Qt::ControlModifier | Qt::AltModifier, Qt::Key_K);

} // namespace

class TestX11Desktop : public QObject {
    Q_OBJECT

    QNetworkAccessManager m_network;
    // Held by pointer, so init builds fresh ones for each test and cleanup can destroy them in a
    // set order.
    std::unique_ptr<FakeMarketService> m_market;
    std::unique_ptr<DataCenter> m_dataCenter;
    std::unique_ptr<AppDelegate> m_delegate;
    KeyEventCounter m_keys;
    FakeAppServices m_fakes;

    // Defaults to a fake mouse monitor; the focus tests pass a real outside-click monitor to count
    // its installs.
    void launch(std::unique_ptr<GlobalMouseMonitor> mouse = std::make_unique<FakeMouseMonitor>()) {
        m_dataCenter = std::make_unique<DataCenter>(m_market->dataCenterServices(&m_network));

        AppDelegate::Services services = m_fakes.make(m_dataCenter.get());
        services.mouseMonitor = std::move(mouse);
        // The shortcuts read the standard store, where record wrote before launch, and grab keys
        // through XCB.
        services.shortcuts = std::make_unique<GlobalShortcuts>(
            DefaultsStore::standard(), std::make_unique<XcbShortcutBackend>());
        m_delegate = std::make_unique<AppDelegate>(std::move(services));
        m_delegate->applicationDidFinishLaunching();
        QVERIFY(m_delegate->shortcuts()->isAvailable());
        // The filter installed last is asked first.
        QCoreApplication::instance()->removeNativeEventFilter(&m_keys);
        // Removing and installing again makes the counter the last one installed, so it is asked
        // before the shortcut service's filter even when an earlier test installed it already.
        QCoreApplication::instance()->installNativeEventFilter(&m_keys);
    }

    // Stores a shortcut the way the program reads it: key code and modifiers serialized under the
    // name's storage key.
    static void record(const QString &name, int keyCode, int modifiers) {
        DefaultsStore::standard()->setValue(GlobalShortcuts::storageKey(name),
                                            GlobalShortcuts::serialize({keyCode, modifiers}));
    }

    bool popupShown() const { return m_delegate->popover()->isShown(); }

private Q_SLOTS:
    void initTestCase() {
        pointServicesAtNothing();
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        TestEnvironment::isolateSettings();
        // A key the tests hold down through xdotool must not repeat while a loaded machine is
        // slow to release it: each press is counted once. The display is this test's own.
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        const quint32 repeatOff = XCB_AUTO_REPEAT_MODE_OFF;
        // The checked request lets xcb_request_check report whether the server refused to turn
        // auto-repeat off.
        const xcb_void_cookie_t cookie = xcb_change_keyboard_control_checked(
            x11->connection(), XCB_KB_AUTO_REPEAT_MODE, &repeatOff);
        xcb_generic_error_t *error = xcb_request_check(x11->connection(), cookie);
        const bool refused = error != nullptr;
        // The error reply is allocated by XCB and freed with free, which also accepts null.
        std::free(error);
        QVERIFY(!refused);
    }

    void init() {
        TestEnvironment::resetStandardStore();
        // The counts restart for each test, while the filter itself stays installed across tests.
        m_keys.presses = m_keys.releases = 0;
        m_market = std::make_unique<FakeMarketService>();
        QVERIFY(m_market->start());
        m_market->setProbeOnline(false);
    }

    void cleanup() {
        // Delegate first, then the data center it was given, then the market behind it.
        m_delegate.reset();
        m_dataCenter.reset();
        m_market.reset();
    }

    void togglesOnRelease() {
        record(ShortcutName::togglePopover, 0x28, 0x1000 | 0x800); // control option K
        launch();
        xdotool({"keydown", "ctrl+alt+k"});
        // After the keydown the press has reached the program, but the popup stays closed: it
        // toggles only when k is released.
        QTRY_COMPARE(m_keys.presses, 1);
        QVERIFY(!popupShown());
        xdotool({"keyup", "k"});
        QTRY_VERIFY(popupShown());
        // The modifiers are released separately after the toggle; the next full key closes the
        // popup again.
        xdotool({"keyup", "ctrl+alt"});

        xdotool({"key", "ctrl+alt+k"});
        QTRY_VERIFY(!popupShown());
    }

    void locksDoNotMatter() {
        record(ShortcutName::togglePopover, 0x28, 0x1000 | 0x800);
        launch();
        // Num Lock and Caps Lock each add a modifier bit, and the shortcut must still match; each
        // lock is toggled back afterwards.
        xdotool({"key", "Num_Lock"});
        xdotool({"key", "ctrl+alt+k"});
        QTRY_VERIFY(popupShown());
        xdotool({"key", "Num_Lock"});
        xdotool({"key", "Caps_Lock"});
        xdotool({"key", "ctrl+alt+k"});
        QTRY_VERIFY(!popupShown());
        xdotool({"key", "Caps_Lock"});
    }

    void otherCombinationsPassBy() {
        record(ShortcutName::togglePopover, 0x28, 0x1000 | 0x800);
        launch();
        // Combinations with other modifiers, or none, are not grabbed, so they never reach the
        // program.
        xdotool({"key", "ctrl+k"});
        xdotool({"key", "alt+shift+k"});
        xdotool({"key", "k"});
        // Had any of them toggled, this would close the popup again.
        xdotool({"key", "ctrl+alt+k"});
        QTRY_VERIFY(popupShown());
        // Only the recorded combination reached the filter, counted once.
        QCOMPARE(m_keys.presses, 1);
    }

    // Only the jump shortcut is recorded, so ctrl+alt+k neither opens the popup nor reaches the
    // program, and the single counted press is ctrl+alt+j.
    void nothingRecordedDoesNothing() {
        record(ShortcutName::jumpTrade, 0x26, 0x1000 | 0x800);
        launch();
        LogCapture log;
        xdotool({"key", "ctrl+alt+k"});
        xdotool({"key", "ctrl+alt+j"});
        // The jump action logs its name once; the count is polled because the line appears after
        // the key arrives.
        QTRY_COMPARE(log.count("\"Jump to webpage\""), 1);
        QVERIFY(!popupShown());
        QCOMPARE(m_keys.presses, 1);
    }

    void jumpTradeWithoutExchangeOnlyLogs() {
        record(ShortcutName::jumpTrade, 0x26, 0x1000 | 0x800); // control option J
        launch();
        LogCapture log;
        xdotool({"key", "ctrl+alt+j"});
        QTRY_COMPARE(log.count("\"Jump to webpage\""), 1);
        QVERIFY(!popupShown());
    }

    void anotherProgramTakingTheFocusClosesThePopup() {
        auto monitor = std::make_unique<OutsideClickMonitor>();
        OutsideClickMonitor *mouse = monitor.get();
        launch(std::move(monitor));
        // The monitor is installed once at launch.
        QCOMPARE(mouse->installedCount(), 1);
        m_delegate->togglePopover();
        QTRY_COMPARE(QGuiApplication::focusWindow(), m_delegate->popover()->windowHandle());

        // What a click in another program does: the input focus goes there.
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        // The focus goes to the pointer root, outside any window of the program.
        xcb_set_input_focus(x11->connection(), XCB_INPUT_FOCUS_POINTER_ROOT,
                            XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
        xcb_flush(x11->connection());
        QTRY_VERIFY(!popupShown());
        // Closing removes the monitor.
        QCOMPARE(mouse->installedCount(), 0);

        // Closed, and the monitor back after the next opening only.
        m_delegate->togglePopover();
        QTRY_COMPARE(QGuiApplication::focusWindow(), m_delegate->popover()->windowHandle());
        QCOMPARE(mouse->installedCount(), 1);
        m_delegate->togglePopover();
        // Closing through the toggle takes effect at once, so no polling is needed.
        QVERIFY(!popupShown());
        QCOMPARE(mouse->installedCount(), 0);
    }

    // The popup's keyboard grab sends a focus-out and a focus-in on the popup. On a busy machine
    // the focus-in can come later than the toolkit waits for it, which then calls the program
    // inactive for a moment: the focus never left it, so the popup stays open.
    void aLateFocusInOfTheGrabKeepsThePopupOpen() {
        auto monitor = std::make_unique<OutsideClickMonitor>();
        OutsideClickMonitor *mouse = monitor.get();
        launch(std::move(monitor));
        m_delegate->togglePopover();
        QWindow *popup = m_delegate->popover()->windowHandle();
        QTRY_COMPARE(QGuiApplication::focusWindow(), popup);
        // Waits until the popup holds its input grab, whose focus events are sent next.
        QTRY_VERIFY(m_delegate->popover()->holdsInput());

        // A grab-mode focus-out, like the one the grab itself causes.
        sendFocusEvent(XCB_FOCUS_OUT, XCB_NOTIFY_MODE_GRAB, popup);
        // The toolkit gave up waiting for the focus-in.
        QTRY_VERIFY(!QGuiApplication::focusWindow());
        sendFocusEvent(XCB_FOCUS_IN, XCB_NOTIFY_MODE_GRAB, popup);
        // The late focus-in gives the focus back to the popup, which was never closed, and the
        // monitor stays installed.
        QTRY_COMPARE(QGuiApplication::focusWindow(), popup);
        QVERIFY(popupShown());
        QCOMPARE(mouse->installedCount(), 1);
    }

    void keyRepeatIsLeftOut() {
        XcbShortcutBackend backend;
        // The backend is used alone, without the delegate, and its filter is fed directly.
        QVERIFY(backend.grabKey(ctrlAltK, true));
        QSignalSpy released(&backend, &ShortcutBackend::released);

        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t *connection = x11->connection();
        xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(connection);
        // Finds the keycode for keysym 0x6B in this display's keyboard map; the caller frees the
        // returned array.
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, 0x6B); // k
        QVERIFY(codes && *codes != XCB_NO_SYMBOL);
        const xcb_keycode_t k = *codes;
        std::free(codes);
        xcb_key_symbols_free(symbols);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;

        const auto send = [&](quint8 type, quint32 time) {
            xcb_key_press_event_t event{};
            event.response_type = type;
            event.detail = k;
            event.time = time;
            event.root = root;
            event.event = root;
            // Control and Mod1 as the state, matching the grabbed combination.
            event.state = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
            // Returns the filter's answer: true when the backend consumed the event.
            return backend.nativeEventFilter("xcb_generic_event_t", &event, nullptr);
        };
        // Held with the server's repeat: releases and presses at the same times, one last release.
        QVERIFY(send(XCB_KEY_PRESS, 100));
        // A release and a press with the same timestamp are a repeat, not a real release, so
        // nothing is emitted yet.
        QVERIFY(send(XCB_KEY_RELEASE, 600));
        QVERIFY(send(XCB_KEY_PRESS, 600));
        QVERIFY(send(XCB_KEY_RELEASE, 640));
        QVERIFY(send(XCB_KEY_PRESS, 640));
        QCOMPARE(released.count(), 0);
        // Only this release, with no press at its time, ends the hold; released is polled because
        // it may be emitted later.
        QVERIFY(send(XCB_KEY_RELEASE, 700));
        QTRY_COMPARE(released.count(), 1);
        QCOMPARE(released.at(0).at(0).value<QKeyCombination>(), ctrlAltK);

        // Held with detectable repeat: presses only, then the release.
        QVERIFY(send(XCB_KEY_PRESS, 800));
        // Further presses without releases add nothing.
        QVERIFY(send(XCB_KEY_PRESS, 1300));
        QVERIFY(send(XCB_KEY_PRESS, 1340));
        QVERIFY(send(XCB_KEY_RELEASE, 1400));
        QTRY_COMPARE(released.count(), 2);
        // Processing pending events shows that no second release is still queued for the same
        // hold.
        QCoreApplication::processEvents();
        QCOMPARE(released.count(), 2);
    }
};

QTEST_MAIN(TestX11Desktop)
#include "tst_x11desktop.moc"
