/*
 * Runs the recorder against a real X server. GlobalShortcuts uses XcbShortcutBackend here, and key
 * presses come from the xdotool program, so they pass through the server. OtherProgram opens a
 * second XCB connection that competes for grabs. It shows whether this program holds a combination
 * on the server, and it can make the server refuse one. Tests record a combination and press it to
 * see the action run, record a combination that another shortcut already holds, clear a
 * combination, and recover from a refused grab.
 */
#include "TestEnvironment.h"
#include "platform/DefaultsStore.h"
#include "platform/desktop/GlobalShortcuts.h"
#include "platform/desktop/ShortcutRecorder.h"
#include "platform/xcb/XcbShortcutBackend.h"

#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {

const QString name = QStringLiteral("togglePopover");

// Sends key events through XTEST, as a user's keyboard would.
void xdotool(const QStringList &arguments) {
    // QProcess::execute blocks until xdotool ends; any exit code other than 0 fails the test.
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), arguments), 0);
}

QVariant storedText() {
    return DefaultsStore(DefaultsStore::standard()->filePath())
        .storedValue(GlobalShortcuts::storageKey(name));
}

// Another program on the same display, grabbing keys for itself.
class OtherProgram final {
public:
    // xcb_connect with null arguments uses the DISPLAY variable, so this is a separate client on
    // the same server.
    OtherProgram()
        : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~OtherProgram() { xcb_disconnect(m_connection); }
    OtherProgram(const OtherProgram &) = delete;
    OtherProgram &operator=(const OtherProgram &) = delete;

    // Grabs Control+Alt with the key of the given key symbol; false when the server refuses.
    bool grabCtrlAlt(xcb_keysym_t keysym) {
        // Looks up the key symbol in the server's keyboard mapping and uses only the first keycode
        // found, or 0 when there is none.
        xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(m_connection);
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, keysym);
        const xcb_keycode_t code = codes ? *codes : 0;
        std::free(codes);
        xcb_key_symbols_free(symbols);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        // xcb_request_check waits for the server's answer, so a key already grabbed by another
        // client comes back here as an error.
        xcb_generic_error_t *error = xcb_request_check(
            m_connection,
            xcb_grab_key_checked(m_connection, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, code,
                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        // A keycode of 0 counts as refused even when the server raised no error.
        const bool granted = error == nullptr && code != 0;
        std::free(error);
        return granted;
    }

private:
    xcb_connection_t *m_connection;
};

} // namespace

class TestShortcutRecorderX11 : public QObject {
    Q_OBJECT

    std::unique_ptr<GlobalShortcuts> m_shortcuts;
    std::unique_ptr<ShortcutRecorder> m_recorder;
    int m_actions = 0;

    // Clicks record, types the keys through the server, then polls, because the key event arrives
    // asynchronously.
    void record(const QString &keys) {
        QTest::mouseClick(m_recorder->recordButton(), Qt::LeftButton);
        QVERIFY(m_recorder->isRecording());
        xdotool({QStringLiteral("key"), keys});
        QTRY_VERIFY(!m_recorder->isRecording());
    }

private Q_SLOTS:
    void initTestCase() {
        // These tests need the xcb platform and fail at once on any other.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        TestEnvironment::isolateSettings();
    }

    void init() {
        TestEnvironment::resetStandardStore();
        m_shortcuts = std::make_unique<GlobalShortcuts>(DefaultsStore::standard(),
                                                        std::make_unique<XcbShortcutBackend>());
        // The X backend must report itself available before any test records.
        QVERIFY(m_shortcuts->isAvailable());
        m_actions = 0;
        m_shortcuts->onKeyUp(name, [this] { ++m_actions; });
        m_recorder = std::make_unique<ShortcutRecorder>(m_shortcuts.get(), name);
        m_recorder->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_recorder.get()));
    }

    void cleanup() {
        m_recorder.reset();
        m_shortcuts.reset();
    }

    void recordedCombinationActsOnTheServer() {
        record(QStringLiteral("ctrl+alt+k"));
        QCOMPARE(storedText(),
                 QVariant(QStringLiteral(R"({"carbonKeyCode":40,"carbonModifiers":6144})")));
        QCOMPARE(m_recorder->shownCombination(), QStringLiteral("Ctrl+Alt+K"));
        // Recording by itself does not run the action.
        QCOMPARE(m_actions, 0);
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+k")});
        // Pressing the now-grabbed combination runs the action through the server; QTRY waits for
        // the event.
        QTRY_COMPARE(m_actions, 1);
    }

    // Recording the other shortcut while this one's combination is grabbed: pressing it reaches
    // the recorder (which records it) and does not act.
    void recordingTakesTheProgramsOwnCombination() {
        record(QStringLiteral("ctrl+alt+k"));
        const QString other = QStringLiteral("jumpTrade");
        int otherActions = 0;
        m_shortcuts->onKeyUp(other, [&otherActions] { ++otherActions; });
        // A second recorder, for another name, while the first name's Ctrl+Alt+K is grabbed.
        ShortcutRecorder recorder(m_shortcuts.get(), other);
        recorder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&recorder));
        QTest::mouseClick(recorder.recordButton(), Qt::LeftButton);
        QVERIFY(recorder.isRecording());
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+k")});
        QTRY_VERIFY(!recorder.isRecording());
        QCOMPARE(recorder.shownCombination(), QStringLiteral("Ctrl+Alt+K"));
        // While the combination is being recorded, neither shortcut's action runs.
        QCOMPARE(m_actions, 0);
        QCOMPARE(otherActions, 0);
        // Both act on it from now on.
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+k")});
        QTRY_COMPARE(m_actions, 1);
        QTRY_COMPARE(otherActions, 1);
    }

    void clearingRemovesTheKeyAndTheGrab() {
        record(QStringLiteral("ctrl+alt+k"));
        OtherProgram other;
        // Another client cannot grab Ctrl+Alt+K while this program holds it.
        QVERIFY(!other.grabCtrlAlt(0x6B)); // k: still ours
        QTest::mouseClick(m_recorder->clearButton(), Qt::LeftButton);
        QVERIFY(!storedText().isValid());
        // After clearing, the same grab succeeds, so the key was released on the server too.
        QVERIFY(other.grabCtrlAlt(0x6B)); // released on the server
    }

    void refusedGrabKeepsTheOldCombination() {
        record(QStringLiteral("ctrl+alt+j"));
        OtherProgram other;
        // The other client takes Ctrl+Alt+L first, so this program's grab of it is refused.
        QVERIFY(other.grabCtrlAlt(0x6C)); // l
        record(QStringLiteral("ctrl+alt+l"));
        // The store still holds the JSON for J, the earlier combination.
        QCOMPARE(storedText(),
                 QVariant(QStringLiteral(R"({"carbonKeyCode":38,"carbonModifiers":6144})")));
        QVERIFY(!m_recorder->message().isEmpty());
        QCOMPARE(m_recorder->shownCombination(), QStringLiteral("Ctrl+Alt+J"));
        // The old combination still acts.
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+j")});
        QTRY_COMPARE(m_actions, 1);
    }
};

QTEST_MAIN(TestShortcutRecorderX11)
#include "tst_shortcutrecorderx11.moc"
