/*
 * Runs the built program as a child process against a fake market service and a fake tray watcher,
 * then checks what it shows and stores from outside. The first test seeds one coin and a stored
 * shortcut. It waits for the tray item to register, reads the item's label over its own bus
 * connection, and presses the shortcut with xdotool. It counts the program's mapped windows
 * through X, then reopens the settings file after the program ends. The second test starts the
 * program with every display variable removed and checks its single error line and exit code.
 */
#include "ChildProgram.h"
#include "DBusProperty.h"
#include "FakeHttpService.h"
#include "FakeStatusNotifierWatcher.h"
#include "TestEnvironment.h"
#include "app/AppReview.h"
#include "platform/DefaultsStore.h"
#include "platform/desktop/GlobalShortcuts.h"
#include "settings/SettingsKeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <xcb/xcb.h>

#include <memory>

namespace {

// The mapped top-level windows of a process on this display, as a window manager would see them.
int visibleWindowsOf(qint64 pid) {
    // A null display name makes xcb read DISPLAY. A failed connection returns -1, so callers can
    // tell it apart from zero windows.
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return -1;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const QByteArray pidName = "_NET_WM_PID";
    // Because only-if-exists is set, the lookup never creates the atom, it only finds an existing
    // one.
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, quint16(pidName.size()), pidName.constData()),
        nullptr);
    int count = 0;
    xcb_query_tree_reply_t *tree =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, screen->root), nullptr);
    // If either reply is missing, the count stays 0.
    if (atom && tree) {
        const xcb_window_t *children = xcb_query_tree_children(tree);
        // Only direct children of the root window are examined, not their descendants.
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, children[i]), nullptr);
            // A missing attributes reply counts as not viewable. It is freed before the continue,
            // so no path leaks it.
            const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            free(attributes);
            if (!viewable)
                continue;
            xcb_get_property_reply_t *property = xcb_get_property_reply(
                connection,
                xcb_get_property(connection, 0, children[i], atom->atom, XCB_ATOM_CARDINAL, 0, 1),
                nullptr);
            // The length is in bytes, so 4 means exactly one 32-bit CARDINAL, which is then
            // compared with the pid.
            if (property && xcb_get_property_value_length(property) == 4 &&
                *static_cast<const quint32 *>(xcb_get_property_value(property)) == quint32(pid))
                ++count;
            free(property);
        }
    }
    // Both replies are freed whether or not the loop ran, and free accepts a null reply.
    free(tree);
    free(atom);
    xcb_disconnect(connection);
    return count;
}

} // namespace

// The built program itself on a private display and session bus: its own composition root and
// start-up, against fake market data and a fake panel watcher.
class TestQuillmore : public QObject {
    Q_OBJECT

    QString m_settingsFile;
    // The connection starts disconnected. initTestCase replaces it with a second session-bus
    // connection, named "client", which reads the tray item's properties.
    QDBusConnection m_client{QStringLiteral("<none>")};

private Q_SLOTS:
    void initTestCase() {
        const QString home = TestEnvironment::isolateSettings();
        // The program keeps its settings at this path under the isolated home. The test checks the
        // file before the run and reads it back after.
        m_settingsFile = home + QStringLiteral("/config/Quillmore/Quillmore.conf");
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs a session bus");
        m_client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "client");
    }

    void runsShowsPricesOpensOnTheShortcutAndEndsOnSigterm() {
        FakeMarketService market;
        QVERIFY(market.start());
        const QJsonArray coins{
            QJsonObject{{"id", "bitcoin"}, {"symbol", "btc"}, {"current_price", 64000.5}}};
        market.setMarkets(QJsonDocument(coins).toJson(QJsonDocument::Compact));
        FakeStatusNotifierWatcher watcher;
        QVERIFY(watcher.start());
        QSignalSpy registered(&watcher, &FakeStatusNotifierWatcher::itemRegistered);

        // Control+Alt+K, stored as the settings window stores it.
        const QString shortcutKey = GlobalShortcuts::storageKey(ShortcutName::togglePopover);
        const QString shortcut = QStringLiteral(R"({"carbonKeyCode":40,"carbonModifiers":6144})");
        DefaultsStore::standard()->setValue(shortcutKey, shortcut);
        // setValue must already have written the file, so the child program reads the shortcut at
        // start-up.
        QVERIFY(QFile::exists(m_settingsFile));

        ChildProgram program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUILLMORE_COINGECKO_URL"), market.baseUrl().toString());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // Prices grouped as a user in the United States reads them.
        environment.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
        QVERIFY(program.start(QStringLiteral(QUILLMORE_BINARY), environment));

        QTRY_COMPARE_WITH_TIMEOUT(registered.count(), 1, 60000);
        const QString service = registered.first().first().toString();
        const auto label = [&] {
            return readDBusProperty(m_client, service, statusItemPath, statusItemInterface,
                                    QStringLiteral("XAyatanaLabel"))
                .toString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(label(), QStringLiteral("BTC $64,000.50"), 60000);

        // No window is mapped before the shortcut. After xdotool's key press, exactly one appears.
        QCOMPARE(visibleWindowsOf(program.processId()), 0);
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {"key", "ctrl+alt+k"}), 0);
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindowsOf(program.processId()), 1, 30000);

        QVERIFY(program.terminatesCleanly());

        // A fresh reader of the file: the stored shortcut as it was, and the program's own
        // write of the launch counter.
        DefaultsStore fresh(m_settingsFile);
        QCOMPARE(fresh.value(shortcutKey).toString(), shortcut);
        // The counter is 1 because this run is the only launch recorded in the isolated settings.
        QCOMPARE(fresh.value(AppReview::launchesKey).toLongLong(), 1);
    }

    // Started outside a graphical session, the program says so in one line and ends with a
    // failure, rather than aborting inside Qt.
    void endsWithOneLineWithoutADisplay() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With all three variables removed, Qt is left with no platform to choose.
        for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(variable));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(QUILLMORE_BINARY), {});
        QVERIFY(program.waitForFinished(60000));
        const QString output = QString::fromUtf8(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        // Exactly one newline means stderr holds a single line.
        QCOMPARE(output.count(QLatin1Char('\n')), 1);
        QVERIFY2(output.startsWith(QLatin1String("quillmore: no display")), qPrintable(output));
        QVERIFY2(output.contains(QLatin1String("graphical session")), qPrintable(output));
        QVERIFY(program.readAllStandardOutput().isEmpty());
    }
};

QTEST_MAIN(TestQuillmore)
#include "tst_quillmore.moc"
