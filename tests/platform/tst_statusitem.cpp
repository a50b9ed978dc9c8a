/*
 * Tests SystemStatusItem over the session D-Bus against a fake status notifier watcher that is
 * started before each test. The item switches to StatusNotifier mode once the watcher has its
 * registration, and back to Tray when the watcher goes. Tests read its properties and call its
 * item and menu methods from a second bus connection, the gdbus command and the libdbusmenu
 * dumper, then count the clicks the item's action receives. They cover registration, the label and
 * tool-tip texts with markup escaped, the fixed icon, activation and its click position, the
 * one-entry menu, the context menu and activation tokens.
 */
#include "DBusProperty.h"
#include "FakeStatusNotifierWatcher.h"
#include "ManualClock.h"
#include "TestEnvironment.h"
#include "dbusmenuproxy.h"
#include "platform/dbus/StatusNotifierItem.h"
#include "platform/desktop/NamedImages.h"
#include "platform/desktop/SystemStatusItem.h"
#include "statusnotifieritemproxy.h"

#include <QCoreApplication>
#include <QDBusMetaType>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

class TestStatusItem : public QObject {
    Q_OBJECT

    QDBusConnection m_client{QStringLiteral("<none>")};
    std::unique_ptr<FakeStatusNotifierWatcher> m_watcher;
    // A clock that moves only when told; makeItemAndActivate sets it into the item.
    ManualClock m_clock;
    std::unique_ptr<SystemStatusItem> m_item;
    // Counts calls of the item's action; every path that clicks the item ends here.
    int m_clicks = 0;

    void makeItem() {
        m_item =
            std::make_unique<SystemStatusItem>(QDBusConnection::sessionBus(), "quillmore",
                                               NamedImages::applicationIcon(), "Open Quillmore");
        m_item->setAction([this] { ++m_clicks; });
    }

    // Makes the item, waits until the panel has it, and clicks it at (640, 3) as a panel's
    // Activate does: one click, and the click's point is where the item is. The item's clock
    // stands still, so the position does not run out while a loaded machine is slow.
    void makeItemAndActivate() {
        makeItem();
        m_item->setClock(&m_clock);
        QTRY_COMPARE(m_item->mode(), SystemStatusItem::Mode::StatusNotifier);
        StatusNotifierItemProxy proxy(service(), statusItemPath, m_client);
        proxy.Activate(640, 3);
        QTRY_COMPARE(m_clicks, 1);
        // The point Activate was given is kept as 1x1 button bounds at that point.
        QCOMPARE(m_item->buttonBounds().value_or(QRect()), QRect(640, 3, 1, 1));
    }

    // The bus name the item registers under for this process.
    QString service() const { return StatusNotifierItem::serviceNameForThisProcess(); }

    // Reads the item's properties through the separate client connection, as a panel would.
    QVariant property(const QString &name) const { return readStatusItemProperty(m_client, name); }

    SniIconPixmapList iconPixmap() const {
        return qdbus_cast<SniIconPixmapList>(property("IconPixmap"));
    }

private Q_SLOTS:
    void initTestCase() {
        TestEnvironment::isolateUserFolders();
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs a session bus");
        // The custom D-Bus types must be registered before any property is unmarshalled or cast.
        DBusTypes::registerAll();
        // A second connection of its own, so calls come from a bus name other than the item's.
        m_client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "client");
        QVERIFY(m_client.isConnected());
    }

    void init() {
        m_clicks = 0;
        // A new watcher for each test, so no registration carries over from one test to the next.
        m_watcher = std::make_unique<FakeStatusNotifierWatcher>();
        QVERIFY(m_watcher->start());
    }

    void cleanup() {
        m_item.reset();
        m_watcher.reset();
    }

    void registersWithTheWatcher() {
        makeItem();
        // A count of 1 after the wait shows the registration arrives after makeItem returns, once
        // the event loop runs.
        QSignalSpy registered(m_watcher.get(), &FakeStatusNotifierWatcher::itemRegistered);
        QTRY_COMPARE(m_item->mode(), SystemStatusItem::Mode::StatusNotifier);
        QCOMPARE(registered.count(), 1);
        // The registered service name holds the process id and a trailing 1.
        QCOMPARE(registered.at(0).at(0).toString(),
                 QStringLiteral("org.kde.StatusNotifierItem-%1-1")
                     .arg(QCoreApplication::applicationPid()));
        // The second argument is the item's own unique bus name.
        QCOMPARE(registered.at(0).at(1).toString(), QDBusConnection::sessionBus().baseService());

        QCOMPARE(property("Category").toString(), QStringLiteral("ApplicationStatus"));
        QCOMPARE(property("Status").toString(), QStringLiteral("Active"));
        QCOMPARE(property("Id").toString(), QStringLiteral("quillmore"));
        QCOMPARE(property("Title").toString(), QStringLiteral("Quillmore"));
        QCOMPARE(property("ItemIsMenu").toBool(), false);
        QCOMPARE(property("Menu").value<QDBusObjectPath>().path(), QStringLiteral("/MenuBar"));
        // The label stays empty until a title is set.
        QCOMPARE(property("XAyatanaLabel").toString(), QString());
    }

    void titleIsTheAyatanaLabel() {
        makeItem();
        QTRY_COMPARE(m_item->mode(), SystemStatusItem::Mode::StatusNotifier);
        StatusNotifierItemProxy proxy(service(), statusItemPath, m_client);
        QSignalSpy labels(&proxy, &StatusNotifierItemProxy::XAyatanaNewLabel);
        QSignalSpy toolTips(&proxy, &StatusNotifierItemProxy::NewToolTip);
        // Let the bus take the match rules before anything is sent.
        QCOMPARE(property("Id").toString(), QStringLiteral("quillmore"));

        m_item->setTitle("BTC $64,000.50");
        QTRY_COMPARE(labels.count(), 1);
        QCOMPARE(labels.at(0).at(0).toString(), QStringLiteral("BTC $64,000.50"));
        // XAyatanaNewLabel carries the label and its guide text; both are the title.
        QCOMPARE(labels.at(0).at(1).toString(), QStringLiteral("BTC $64,000.50"));
        QCOMPARE(property("XAyatanaLabel").toString(), QStringLiteral("BTC $64,000.50"));
        QCOMPARE(property("XAyatanaLabelGuide").toString(), QStringLiteral("BTC $64,000.50"));
        QTRY_VERIFY(toolTips.count() >= 1);
        // The prices are the tool tip's title (some panels show only that), the name its text.
        const SniToolTip tip = qdbus_cast<SniToolTip>(property("ToolTip"));
        QCOMPARE(tip.title, QStringLiteral("BTC $64,000.50"));
        QCOMPARE(tip.description, QStringLiteral("Quillmore"));

        m_item->setTitle("ETH $1.00");
        // Each new title sends a further label signal.
        QTRY_COMPARE(labels.count(), 2);
        QCOMPARE(labels.at(1).at(0).toString(), QStringLiteral("ETH $1.00"));
    }

    // Panels may read the tool tip as markup: a title made of service data (a coin's symbol) goes
    // there as text, and the label keeps it as it is.
    void titleWithMarkupIsTextInTheToolTip() {
        makeItem();
        QTRY_COMPARE(m_item->mode(), SystemStatusItem::Mode::StatusNotifier);
        StatusNotifierItemProxy proxy(service(), statusItemPath, m_client);
        QSignalSpy toolTips(&proxy, &StatusNotifierItemProxy::NewToolTip);
        QCOMPARE(property("Id").toString(), QStringLiteral("quillmore"));

        const QString title = QStringLiteral("<img src=\"/dev/zero\"> $1.00 & more");
        m_item->setTitle(title);
        QTRY_VERIFY(toolTips.count() >= 1);
        const SniToolTip tip = qdbus_cast<SniToolTip>(property("ToolTip"));
        // The tool-tip title escapes <, >, " and & as entities, while the label keeps the raw
        // title.
        QCOMPARE(tip.title,
                 QStringLiteral("&lt;img src=&quot;/dev/zero&quot;&gt; $1.00 &amp; more"));
        QCOMPARE(tip.description, QStringLiteral("Quillmore"));
        QCOMPARE(property("XAyatanaLabel").toString(), title);
    }

    void iconIsAlwaysTheProgramsIcon() {
        makeItem();
        QTRY_COMPARE(m_item->mode(), SystemStatusItem::Mode::StatusNotifier);
        const auto check = [this] {
            QCOMPARE(property("IconName").toString(), QStringLiteral("quillmore"));
            const SniIconPixmapList pixmaps = iconPixmap();
            QVERIFY(!pixmaps.isEmpty());
            // Each pixmap holds four bytes per pixel, so a 16 by 16 image needs 1024 bytes.
            QCOMPARE(pixmaps.first().bytes.size(),
                     pixmaps.first().width * pixmaps.first().height * 4);
            // The name resolves in the theme path the item gives, installed or not.
            const QString folder = property("IconThemePath").toString();
            QVERIFY(!QImage(folder + "/quillmore.png").isNull());
        };
        check();
        // The start-up image, the first empty redraw, a title, the offline sign: all beside it.
        m_item->setImage(NamedImages::image("bitcoinsign.circle"));
        check();
        m_item->setImage(std::nullopt);
        m_item->setTitle(QString());
        check();
        m_item->setTitle("BTC $1.00");
        check();
        // The accessible description follows the title and falls back to the program's name when
        // the title is empty.
        QCOMPARE(property("IconAccessibleDesc").toString(), QStringLiteral("BTC $1.00"));
        m_item->setTitle(QString());
        check();
        QCOMPARE(property("IconAccessibleDesc").toString(), QStringLiteral("Quillmore"));
    }

    void activateIsTheClick() {
        makeItemAndActivate();
        // A failed check inside makeItemAndActivate returns only from that helper, so the test
        // stops here.
        if (QTest::currentTestFailed())
            return;
        StatusNotifierItemProxy proxy(service(), statusItemPath, m_client);
        // Scroll must not count as a click. The finished reply shows the item has handled the call
        // before m_clicks is read.
        QDBusPendingReply<> last = proxy.Scroll(1, "vertical");
        QTRY_VERIFY(last.isFinished());
        QCOMPARE(m_clicks, 1);
    }

    // A panel that starts again (its watcher comes back) places the item anew: the last click
    // position no longer says where the item is.
    void registeringAgainForgetsTheClickPosition() {
        makeItemAndActivate();
        if (QTest::currentTestFailed())
            return;

        // Dropping the watcher sends the item back to Tray mode.
        m_watcher.reset();
        QTRY_COMPARE(m_item->mode(), SystemStatusItem::Mode::Tray);
        m_watcher = std::make_unique<FakeStatusNotifierWatcher>();
        QSignalSpy registered(m_watcher.get(), &FakeStatusNotifierWatcher::itemRegistered);
        QVERIFY(m_watcher->start());
        QTRY_COMPARE(registered.count(), 1);
        QTRY_COMPARE(m_item->mode(), SystemStatusItem::Mode::StatusNotifier);
        // No bounds remain from the earlier Activate.
        QVERIFY(!m_item->buttonBounds());
    }

    // What panels call, through GLib's D-Bus as GNOME and XFCE do; each row's answer as gdbus
    // prints it, and how many clicks the call makes.
    void gdbusCalls_data() {
        // Each answerHolds entry must appear somewhere in gdbus's printed answer, so a row can
        // check parts of a long reply.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("answerHolds");
        QTest::addColumn<int>("clicks");
        const QString menu = "/MenuBar";
        const QString item = "/StatusNotifierItem";
        // The reply lists the ids it did not know; here the list is empty.
        QTest::newRow("EventGroup clicks the entry")
            << menu << "com.canonical.dbusmenu.EventGroup"
            << QStringList{"[(1, 'clicked', <0>, uint32 0)]"} << QStringList{"(@ai [],)"} << 1;
        // Id 7 is unknown and named in the reply. The hovered event on entry 1 is not a click, so
        // there are no clicks.
        QTest::newRow("EventGroup names unknown ids")
            << menu << "com.canonical.dbusmenu.EventGroup"
            << QStringList{"[(7, 'clicked', <0>, uint32 0), (1, 'hovered', <''>, uint32 5)]"}
            << QStringList{"([7],)"} << 0;
        QTest::newRow("Event clicks the entry")
            << menu << "com.canonical.dbusmenu.Event" << QStringList{"1", "clicked", "<''>", "0"}
            << QStringList{"()"} << 1;
        QTest::newRow("AboutToShowGroup needs no update")
            << menu << "com.canonical.dbusmenu.AboutToShowGroup" << QStringList{"[0, 1]"}
            << QStringList{"(@ai [], @ai [])"} << 0;
        // Id 9 is unknown and shows up in the second list.
        QTest::newRow("AboutToShowGroup names unknown ids")
            << menu << "com.canonical.dbusmenu.AboutToShowGroup" << QStringList{"[0, 9]"}
            << QStringList{"(@ai [], [9])"} << 0;
        // The first number is the layout revision. Root 0 holds a single child, id 1, the entry
        // with the open label.
        QTest::newRow("GetLayout")
            << menu << "com.canonical.dbusmenu.GetLayout" << QStringList{"0", "-1", "[]"}
            << QStringList{"(uint32 1, (0, {'children-display': <'submenu'>}, "
                           "[<(1, {'enabled': <true>, 'label': <'Open Quillmore'>, "
                           "'visible': <true>}, @av [])>]))"}
            << 0;
        QTest::newRow("GetAll of the menu")
            << menu << "org.freedesktop.DBus.Properties.GetAll"
            << QStringList{"com.canonical.dbusmenu"}
            << QStringList{"'Version': <uint32 3>", "'TextDirection': <'ltr'>",
                           "'Status': <'normal'>"}
            << 0;
        // Only prefixes of IconPixmap are matched, because its bytes are too long to spell out.
        QTest::newRow("GetAll of the item")
            << item << "org.freedesktop.DBus.Properties.GetAll"
            << QStringList{"org.kde.StatusNotifierItem"}
            << QStringList{"'IconName': <'quillmore'>",
                           "'IconPixmap': <[(16, 16, [byte",
                           "'IconAccessibleDesc': <'Quillmore'>",
                           "'AttentionAccessibleDesc': <'Quillmore'>",
                           "'Menu': <objectpath '/MenuBar'>",
                           "'XAyatanaLabel': <''>"}
            << 0;
        // Both secondary activations count as one click each.
        QTest::newRow("SecondaryActivate toggles")
            << item << "org.kde.StatusNotifierItem.SecondaryActivate" << QStringList{"20", "3"}
            << QStringList{"()"} << 1;
        QTest::newRow("XAyatanaSecondaryActivate toggles")
            << item << "org.kde.StatusNotifierItem.XAyatanaSecondaryActivate"
            << QStringList{"12345"} << QStringList{"()"} << 1;
    }

    void gdbusCalls() {
        QFETCH(QString, path);
        QFETCH(QString, method);
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, answerHolds);
        QFETCH(int, clicks);
        makeItem();
        QTRY_COMPARE(m_item->mode(), SystemStatusItem::Mode::StatusNotifier);
        QProcess gdbus;
        // After "--" an argument such as -1 is not taken for an option.
        gdbus.start("gdbus", QStringList{"call", "--session", "--dest", service(), "--object-path",
                                         path, "--method", method, "--"} +
                                 arguments);
        // QTRY runs the event loop while it waits, which lets this process answer the very call
        // gdbus is making to it.
        QTRY_COMPARE(gdbus.state(), QProcess::NotRunning);
        const QString answer = QString::fromUtf8(gdbus.readAllStandardOutput()).trimmed();
        QVERIFY2(gdbus.exitCode() == 0, gdbus.readAllStandardError().constData());
        for (const QString &part : answerHolds)
            QVERIFY2(answer.contains(part), qPrintable(answer));
        QTRY_COMPARE(m_clicks, clicks);
        // One more pass of the event loop, so a late extra click would still be seen.
        QCoreApplication::processEvents();
        QCOMPARE(m_clicks, clicks);
    }

    void libdbusmenuReadsTheMenu() {
        makeItem();
        QTRY_COMPARE(m_item->mode(), SystemStatusItem::Mode::StatusNotifier);
        QProcess dumper;
        // libdbusmenu's dumper reads the menu as a separate client; its path is fixed here.
        dumper.start("/usr/libexec/dbusmenu-dumper",
                     {"--dbus-name=" + service(), "--dbus-object=/MenuBar"});
        QTRY_COMPARE(dumper.state(), QProcess::NotRunning);
        const QString dump = QString::fromUtf8(dumper.readAllStandardOutput());
        QVERIFY2(dumper.exitCode() == 0, dumper.readAllStandardError().constData());
        QVERIFY2(dump.contains("\"label\": 'Open Quillmore'"), qPrintable(dump));
        QVERIFY2(dump.contains("\"id\": 1"), qPrintable(dump));
    }

    void contextMenuShowsTheMenu() {
        makeItem();
        QTRY_COMPARE(m_item->mode(), SystemStatusItem::Mode::StatusNotifier);
        StatusNotifierItemProxy proxy(service(), statusItemPath, m_client);
        // The context menu opens at the point given to ContextMenu.
        proxy.ContextMenu(300, 5);
        QTRY_VERIFY(m_item->contextMenu()->isVisible());
        QCOMPARE(m_item->contextMenu()->pos(), QPoint(300, 5));
        const QList<QAction *> actions = m_item->contextMenu()->actions();
        QCOMPARE(actions.size(), 1);
        QCOMPARE(actions.first()->text(), QStringLiteral("Open Quillmore"));
        // Triggering the entry runs the same action as a click.
        actions.first()->trigger();
        QCOMPARE(m_clicks, 1);
    }

    void activationTokenIsTakenForTheNextActivation() {
        makeItem();
        QTRY_COMPARE(m_item->mode(), SystemStatusItem::Mode::StatusNotifier);
        StatusNotifierItemProxy proxy(service(), statusItemPath, m_client);
        // The token is kept on the item and also put into XDG_ACTIVATION_TOKEN for the next
        // activation.
        QDBusPendingReply<> reply = proxy.ProvideXdgActivationToken("token-42");
        QTRY_VERIFY(reply.isFinished());
        QVERIFY2(reply.isValid(), qPrintable(reply.error().message()));
        QCOMPARE(m_item->statusNotifierItem()->activationToken(), QStringLiteral("token-42"));
        QCOMPARE(qgetenv("XDG_ACTIVATION_TOKEN"), QByteArray("token-42"));
    }

    void menuHasOneEntryThatClicks() {
        makeItem();
        QTRY_COMPARE(m_item->mode(), SystemStatusItem::Mode::StatusNotifier);
        DBusMenuProxy menu(service(), "/MenuBar", m_client);
        // A depth of -1 and an empty property list ask for the whole tree with every property.
        QDBusPendingReply<uint, DBusMenuLayoutItem> layout = menu.GetLayout(0, -1, {});
        QTRY_VERIFY(layout.isFinished());
        QVERIFY2(layout.isValid(), qPrintable(layout.error().message()));
        const DBusMenuLayoutItem root = layout.argumentAt<1>();
        QCOMPARE(root.id, 0);
        QCOMPARE(root.children.size(), 1);
        QCOMPARE(root.children.first().properties.value("label").toString(),
                 QStringLiteral("Open Quillmore"));

        menu.Event(root.children.first().id, "clicked", QDBusVariant(QString()), 0);
        QTRY_COMPARE(m_clicks, 1);
        // Hovering and AboutToShow must not click. Waiting for the AboutToShow reply orders the
        // check after the hover event.
        menu.Event(root.children.first().id, "hovered", QDBusVariant(QString()), 0);
        QDBusPendingReply<bool> show = menu.AboutToShow(0);
        QTRY_VERIFY(show.isFinished());
        QCOMPARE(m_clicks, 1);
    }

    void fallsBackToTheTrayWithoutWatcher() {
        // With the watcher stopped first, the item starts out in Tray mode.
        m_watcher->stop();
        makeItem();
        QTRY_COMPARE(m_item->mode(), SystemStatusItem::Mode::Tray);
        // A watcher coming later takes the item over; one going away hands it back.
        QVERIFY(m_watcher->start());
        QTRY_COMPARE(m_item->mode(), SystemStatusItem::Mode::StatusNotifier);
        // The watcher holds exactly one registration after taking the item over.
        QCOMPARE(m_watcher->registeredItems().size(), 1);
        m_watcher->stop();
        QTRY_COMPARE(m_item->mode(), SystemStatusItem::Mode::Tray);
    }
};

QTEST_MAIN(TestStatusItem)
#include "tst_statusitem.moc"
