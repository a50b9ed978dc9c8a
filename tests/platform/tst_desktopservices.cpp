/*
 * Exercises the desktop platform layer: popover placement as pure geometry against tables of
 * rectangles, then live popover windows, outside-click monitors, the status item's remembered
 * click position, named images, title measurement, the autostart entry, local usage logging, the
 * review dialog and the crash report. initTestCase must run first, since it points the user
 * folders at an isolated home that the default-path checks compare against. Time, the URL opener
 * and logging are replaced by ManualClock, RecordingUrlOpener and LogCapture, and files go to
 * temporary folders.
 */
#include "LogCapture.h"
#include "ManualClock.h"
#include "RecordingUrlOpener.h"
#include "TestEnvironment.h"
#include "app/EventMonitor.h"
#include "platform/UrlOpener.h"
#include "platform/desktop/LoginItem.h"
#include "platform/desktop/NamedImages.h"
#include "platform/desktop/OutsideClickMonitor.h"
#include "platform/desktop/PopoverWindow.h"
#include "platform/desktop/ReviewRequest.h"
#include "platform/desktop/StatusItem.h"
#include "platform/desktop/TextMeasure.h"
#include "platform/desktop/UsageReporting.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A file that cannot be opened reads as empty, so a missing entry or log fails the later
// comparison instead of this helper.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns the first line starting with Exec=, or empty when there is none, so the quoting checks
// compare that one line alone.
QByteArray execLine(const QByteArray &entry) {
    for (const QByteArray &line : entry.split('\n')) {
        if (line.startsWith("Exec="))
            return line;
    }
    return {};
}

} // namespace

// Registered so the edge enum can serve as a column of test data.
Q_DECLARE_METATYPE(PopoverWindow::Edge)

class TestDesktopServices : public QObject {
    Q_OBJECT

    QString m_home;

private Q_SLOTS:
    void initTestCase() { m_home = TestEnvironment::isolateUserFolders(); }

    // Every row places a 400 by 600 popup. Under the button: QRect(900, 0, 24, 24) has centre x
    // 900 + 23 / 2 = 911, less half of 400 gives 711; the top is the button's lower edge 24 plus a
    // 4 pixel gap, 28. Rows near the sides are pushed back inside, 1920 - 400 = 1520 on the right.
    void placement_data() {
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<PopoverWindow::Edge>("edge");
        QTest::addColumn<QRect>("expected");
        const auto under = PopoverWindow::Edge::Below;
        const QRect screen(0, 0, 1920, 1080);
        const QRect topPanel(0, 24, 1920, 1056);
        const QRect bottomPanel(0, 0, 1920, 1056);
        QTest::newRow("under the button")
            << QRect(900, 0, 24, 24) << screen << under << QRect(711, 28, 400, 600);
        QTest::newRow("kept inside on the right")
            << QRect(1910, 0, 10, 24) << screen << under << QRect(1520, 28, 400, 600);
        QTest::newRow("kept inside on the left")
            << QRect(0, 0, 10, 24) << screen << under << QRect(0, 28, 400, 600);
        // Below there is no room (the top would be 1084), so the popup sits above the button: 1056
        // - 4 - 600 = 452.
        QTest::newRow("a panel at the bottom opens upwards")
            << QRect(900, 1056, 24, 24) << screen << under << QRect(711, 452, 400, 600);
        QTest::newRow("a click point")
            << QRect(500, 12, 1, 1) << screen << under << QRect(300, 17, 400, 600);
        // A click point lies inside the panel: the gap is kept from the panel's edge.
        QTest::newRow("a click point in a top panel")
            << QRect(500, 12, 1, 1) << topPanel << under << QRect(300, 28, 400, 600);
        // The available area ends at 1056, so the popup ends 4 pixels above it, 1056 - 4 - 600 =
        // 452, though the click lies at 1068.
        QTest::newRow("a click point in a bottom panel")
            << QRect(500, 1068, 1, 1) << bottomPanel << under << QRect(300, 452, 400, 600);
        QTest::newRow("the button of a top panel")
            << QRect(900, 0, 24, 24) << topPanel << under << QRect(711, 28, 400, 600);
    }

    // Only the static geometry is checked here, with no window or screen involved.
    void placement() {
        QFETCH(QRect, bounds);
        QFETCH(QRect, available);
        QFETCH(PopoverWindow::Edge, edge);
        QFETCH(QRect, expected);
        QCOMPARE(PopoverWindow::placement(bounds, QSize(400, 600), available, edge), expected);
    }

    // Beside the pointer on a menu entry of the panel, away from the nearest screen edge that
    // holds a panel (where the available area leaves space), else from the nearest edge; a pointer
    // on the panel itself keeps the gap from the panel's edge.
    void placementNearPointer_data() {
        // Horizontally centred on the pointer, or vertically centred beside it for side panels:
        // the left panel row gives x 40 + 4 = 44 and y 500 - 300 = 200. Above a bottom panel: 1040
        // - 4 - 600 = 436.
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");
        const QRect bottomPanel(0, 0, 1920, 1050);
        QTest::newRow("bottom panel: above the pointer")
            << QPoint(900, 1040) << bottomPanel << QRect(700, 436, 400, 600);
        QTest::newRow("bottom panel, right end: above, kept inside")
            << QPoint(1900, 1040) << bottomPanel << QRect(1520, 436, 400, 600);
        QTest::newRow("top panel: below the pointer")
            << QPoint(900, 10) << QRect(0, 30, 1920, 1050) << QRect(700, 34, 400, 600);
        QTest::newRow("left panel: right of the pointer")
            << QPoint(10, 500) << QRect(40, 0, 1880, 1080) << QRect(44, 200, 400, 600);
        QTest::newRow("right panel: left of the pointer")
            << QPoint(1910, 500) << QRect(0, 0, 1880, 1080) << QRect(1476, 200, 400, 600);
        QTest::newRow("top panel, near a corner: below")
            << QPoint(1900, 12) << QRect(0, 24, 1920, 1056) << QRect(1520, 28, 400, 600);
        // The pointer is 10 pixels from the right edge, but that edge holds no panel while the
        // available area stops short at the bottom, so the popup goes above: 900 - 4 - 600 = 296.
        QTest::newRow("bottom panel, menu high up at the right end: above")
            << QPoint(1910, 900) << bottomPanel << QRect(1520, 296, 400, 600);
        // With the whole screen available the nearest edge decides, the right one 10 pixels away:
        // 1910 - 4 - 400 = 1506.
        QTest::newRow("no panel keeps space: the nearest edge")
            << QPoint(1910, 500) << QRect(0, 0, 1920, 1080) << QRect(1506, 200, 400, 600);
    }

    void placementNearPointer() {
        QFETCH(QPoint, pointer);
        QFETCH(QRect, available);
        QFETCH(QRect, expected);
        // The screen rectangle stays at 1920 by 1080; only the available area varies, and it alone
        // tells where a panel sits.
        QCOMPARE(PopoverWindow::placementNearPointer(pointer, QSize(400, 600),
                                                     QRect(0, 0, 1920, 1080), available),
                 expected);
    }

    // Showing an already shown popover again moves it to the new button; performClose hides it.
    void popoverShowsOnceAndMovesWhenShownAgain() {
        PopoverWindow popover;
        popover.setContent(new QWidget);
        popover.show(QRect(500, 0, 20, 20), PopoverWindow::Edge::Below);
        QVERIFY(popover.isShown());
        const QPoint first = popover.pos();
        popover.show(QRect(700, 0, 20, 20), PopoverWindow::Edge::Below);
        QVERIFY(popover.pos() != first);
        popover.performClose();
        QVERIFY(!popover.isShown());
    }

    // Activation goes through the window system asynchronously, hence QTRY both for the popover
    // becoming active and for its closing once another window of the application takes focus.
    void transientPopoverClosesForAnotherOwnWindow() {
        PopoverWindow popover;
        popover.setBehavior(PopoverWindow::Behavior::Transient);
        popover.show(QRect(500, 0, 20, 20), PopoverWindow::Edge::Below);
        QApplication::setActiveWindow(&popover);
        QTRY_VERIFY(popover.isActiveWindow());
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        QTRY_VERIFY(!popover.isShown());
    }

    // Only left and right presses outside reach the global monitors, each reported as its own
    // mouse-down type; a middle press outside and any press inside report nothing.
    void pressesOutsideTheHeldPopupReachTheMonitors_data() {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QList<quint64>>("seen");
        const QList<quint64> none;
        QTest::newRow("left, outside") << Qt::LeftButton << QPoint(-30, 40)
                                       << QList<quint64>{GlobalMouseMonitor::leftMouseDown};
        QTest::newRow("right, outside") << Qt::RightButton << QPoint(500, 700)
                                        << QList<quint64>{GlobalMouseMonitor::rightMouseDown};
        QTest::newRow("middle, outside") << Qt::MiddleButton << QPoint(-30, 40) << none;
        QTest::newRow("left, inside") << Qt::LeftButton << QPoint(200, 300) << none;
    }

    void pressesOutsideTheHeldPopupReachTheMonitors() {
        QFETCH(Qt::MouseButton, button);
        QFETCH(QPoint, at);
        QFETCH(QList<quint64>, seen);
        OutsideClickMonitor platform;
        QList<quint64> types;
        // The callback only records event types; an event without a type fails the test inside it.
        platform.addGlobalMonitor(0xA, [&](const std::optional<MonitoredEvent> &event) {
            QVERIFY(event && event->type);
            types.append(*event->type);
        });
        PopoverWindow popover;
        popover.setBehavior(PopoverWindow::Behavior::Transient);
        // An ordinary window: popup-type windows are not shown to screen readers.
        QCOMPARE(popover.windowType(), Qt::Tool);
        popover.show(QRect(300, 0, 20, 20), PopoverWindow::Edge::Below);
        QVERIFY(popover.isShown());
        // Points such as (-30, 40) lie outside the popover's rectangle although the press is
        // delivered to the popover widget itself.
        QTest::mousePress(&popover, button, {}, at);
        QCOMPARE(types, seen);
        // The popup itself closes on any press outside it, as a transient one does.
        QCOMPARE(popover.isShown(), popover.rect().contains(at));
    }

    // start and stop repeat harmlessly: two starts install one platform monitor, two stops remove
    // it, and destroying a started monitor removes its installation too.
    void eventMonitorKeepsOneInstalled() {
        OutsideClickMonitor platform;
        int calls = 0;
        {
            EventMonitor monitor(&platform, 0xA, [&](const auto &) { ++calls; });
            QVERIFY(!monitor.isInstalled());
            monitor.start();
            monitor.start();
            QCOMPARE(platform.installedCount(), 1);
            // Monitors for other events than mouse-downs do not see it.
            int keyCalls = 0;
            const auto keys = platform.addGlobalMonitor(1 << 10, [&](const auto &) { ++keyCalls; });
            platform.deliverOutsideClick();
            QCOMPARE(calls, 1);
            QCOMPARE(keyCalls, 0);
            platform.removeMonitor(keys);
            monitor.stop();
            monitor.stop();
            QCOMPARE(platform.installedCount(), 0);
            monitor.start();
        }
        // Destroying it removes it.
        QCOMPARE(platform.installedCount(), 0);
    }

    // The item starts square; a click with no action set does nothing, and once set each click
    // runs it and records the given rectangle as the button bounds.
    void statusItemClick() {
        StatusItem item;
        QCOMPARE(item.length(), StatusItem::squareLength);
        item.click(QRect(10, 0, 20, 20)); // no action yet: nothing
        int clicks = 0;
        item.setAction([&] { ++clicks; });
        item.click(QRect(10, 0, 20, 20));
        QCOMPARE(clicks, 1);
        QCOMPARE(item.buttonBounds().value_or(QRect()), QRect(10, 0, 20, 20));
        // No position from the panel (its menu entry): where it last said the item was.
        item.click(QRect());
        QCOMPARE(clicks, 2);
        QCOMPARE(item.buttonBounds().value_or(QRect()), QRect(10, 0, 20, 20));

        // Never told: no place (the popup then opens beside the pointer).
        StatusItem fresh;
        fresh.setAction([] {});
        fresh.click(QRect());
        QVERIFY(!fresh.buttonBounds());
    }

    // The panel may have moved the item since: a click position stands for a few seconds, and
    // not past a change of the work area.
    void statusItemForgetsTheClickPosition() {
        // ManualClock makes the lifetime edge exact: at boundsLifetime the position still stands,
        // one millisecond later it is gone.
        ManualClock clock;
        StatusItem item;
        item.setClock(&clock);
        item.setAction([] {});
        item.click(QRect(10, 0, 20, 20));
        clock.advance(StatusItem::boundsLifetime);
        QCOMPARE(item.buttonBounds().value_or(QRect()), QRect(10, 0, 20, 20));
        clock.advance(std::chrono::milliseconds(1));
        QVERIFY(!item.buttonBounds());
        // A new click is a new position.
        item.click(QRect(30, 0, 20, 20));
        QCOMPARE(item.buttonBounds().value_or(QRect()), QRect(30, 0, 20, 20));

        // The screen reports a new work area (a panel moved or changed its size).
        QScreen *screen = QGuiApplication::primaryScreen();
        // Emitting the screen's signal by hand simulates a work-area change; afterwards the
        // position is forgotten, and a click without a rectangle cannot bring the old one back.
        Q_EMIT screen->availableGeometryChanged(screen->availableGeometry());
        QVERIFY(!item.buttonBounds());
        item.click(QRect());
        QVERIFY(!item.buttonBounds());
    }

    // Known names give an icon with a drawable 22 pixel image, unknown names give none, and a name
    // with a relative path part is refused.
    void namedImages() {
        const std::optional<QIcon> sign = NamedImages::image("bitcoinsign.circle");
        QVERIFY(sign);
        QVERIFY(!sign->pixmap(22, 22).toImage().isNull());
        QVERIFY(!NamedImages::image("ellipsis-that-does-not-exist"));
        QVERIFY(!NamedImages::image("../icons/quillmore"));
        QVERIFY(!NamedImages::applicationIcon().pixmap(64, 64).isNull());
    }

    // Widths come out as whole numbers rounded up, as the ceil comparison shows, and empty text
    // measures 0; the title font is fixed at 12.5 points.
    void titleWidth() {
        QCOMPARE(TextMeasure::titleWidth(QString()), 0.0);
        const double narrow = TextMeasure::titleWidth("BTC $1.00");
        const double wide = TextMeasure::titleWidth("BTC $64,000.50 | ETH $3,200.25");
        QVERIFY(narrow > 0);
        QVERIFY(wide > narrow);
        QCOMPARE(narrow, std::ceil(narrow));
        QCOMPARE(TextMeasure::titleFont().pointSizeF(), 12.5);
    }

    // Disabling an absent entry and enabling a present one both succeed; the missing autostart
    // folder gets created, a path with a blank is quoted in the Exec line, and disabling deletes
    // the file.
    void loginItemWritesAndRemovesTheEntry() {
        QTemporaryDir dir;
        const QString path = dir.path() + "/autostart/quillmore.desktop";
        LoginItem item(path, "/opt/Quill more/bin/quillmore");
        QVERIFY(!item.isEnabled());
        QVERIFY(item.setEnabled(false));
        QVERIFY(item.setEnabled(true));
        QVERIFY(item.isEnabled());
        const QByteArray entry = readAll(path);
        QVERIFY(entry.startsWith("[Desktop Entry]\n"));
        QVERIFY(entry.contains("\nExec=\"/opt/Quill more/bin/quillmore\"\n"));
        QVERIFY(entry.contains("\nType=Application\n"));
        QVERIFY(item.setEnabled(true));
        QVERIFY(item.setEnabled(false));
        QVERIFY(!QFile::exists(path));
    }

    void loginItemQuotesSpecialCharacters() {
        // A plain path stays unquoted. In the second, $ and the quote each get a backslash inside
        // double quotes, then every backslash is doubled, giving \\$ and \\" in the file.
        QCOMPARE(execLine(LoginItem::entryText("/usr/bin/quillmore")),
                 QByteArray("Exec=/usr/bin/quillmore"));
        // Quoted for the command line, then each backslash doubled for the entry file.
        QCOMPARE(execLine(LoginItem::entryText("/a/$b\"c")),
                 QByteArray("Exec=\"/a/\\\\$b\\\\\"c\""));
    }

    // A plain file named autostart blocks creating the folder, so enabling fails and logs exactly
    // one line.
    void loginItemReportsAFailedWrite() {
        QTemporaryDir dir;
        QFile blocker(dir.path() + "/autostart");
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        blocker.close();
        LoginItem item(dir.path() + "/autostart/quillmore.desktop", "/usr/bin/quillmore");
        LogCapture log;
        QVERIFY(!item.setEnabled(true));
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.lines().first().startsWith("Could not write the autostart entry"));
    }

    // Resolves under the isolated home set in initTestCase, in its config folder.
    void defaultLoginEntryFollowsXdg() {
        QCOMPARE(LoginItem::defaultEntryPath(), m_home + "/config/autostart/quillmore.desktop");
    }

    // Events before start are dropped and create no log; after start each event is one line ending
    // in a tab and its name, so two events and the final newline split into three parts, the last
    // empty. The value passed to start never reaches the file.
    void usageEventsAreAppendedOnceStarted() {
        QTemporaryDir dir;
        LocalUsageReporting usage(dir.path() + "/Quillmore");
        usage.trackEvent("Before Start");
        QVERIFY(!QFile::exists(usage.usageLogPath()));
        usage.start("secret-value", {UsageReporting::Service::Analytics});
        usage.trackEvent("Show Popover");
        usage.trackEvent("Show Popover");
        const QList<QByteArray> lines = readAll(usage.usageLogPath()).split('\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].endsWith("\tShow Popover"));
        QVERIFY(lines[1].endsWith("\tShow Popover"));
        QVERIFY(!readAll(usage.usageLogPath()).contains("secret"));
        QCOMPARE(LocalUsageReporting::defaultDirectory(), m_home + "/state/Quillmore");
    }

    // The shared opener is swapped for a recorder, and the previous one restored at the end, so
    // the URL the dialog opens is captured.
    void reviewRequestOffersTheReviewPage() {
        RecordingUrlOpener recorder;
        UrlOpener *previous = UrlOpener::setShared(&recorder);
        const QUrl page("https://quillmore.example/review");
        const auto dialogs = [] {
            QList<QMessageBox *> boxes;
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                    boxes.append(box);
            }
            return boxes;
        };
        ReviewRequest::request(page);
        ReviewRequest::request(page); // one at a time
        // A second request while the first dialog is visible adds no second one.
        QCOMPARE(dialogs().size(), 1);
        QMessageBox *box = dialogs().first();
        QPushButton *rate = nullptr;
        for (QAbstractButton *button : box->buttons()) {
            if (box->buttonRole(button) == QMessageBox::AcceptRole)
                rate = qobject_cast<QPushButton *>(button);
        }
        QVERIFY(rate);
        // The accept-role button opens the page once through the shared opener; the dialog's
        // closing is awaited with QTRY.
        rate->click();
        QCOMPARE(recorder.opened, QList<QUrl>{page});
        QTRY_VERIFY(dialogs().isEmpty());
        UrlOpener::setShared(previous);
    }

    // The child installs the handler and aborts; _exit(0) runs only if the signal did not end it,
    // and skips the usual exit handling in the child. The parent requires death by SIGABRT, so the
    // handler must write its report, with the signal number on its own line, and still let the
    // signal end the process.
    void crashWritesAReport() {
        QTemporaryDir dir;
        const QString report = dir.path() + "/crash-report.txt";
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            LocalUsageReporting::installCrashHandler(report);
            ::raise(SIGABRT);
            _exit(0);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGABRT);
        const QByteArray text = readAll(report);
        QVERIFY2(text.contains("crashed\n"), text.constData());
        QVERIFY2(text.contains(QByteArray("signal: ") + QByteArray::number(SIGABRT) + "\n"),
                 text.constData());
    }
};

// QTEST_MAIN sets up a widget application here, which the popovers, message boxes and screen
// signals need.
QTEST_MAIN(TestDesktopServices)
#include "tst_desktopservices.moc"
