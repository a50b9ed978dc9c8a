#include "DBusProperty.h"
#include "FakeStatusNotifierWatcher.h"
#include "TestEnvironment.h"
#include "dbusmenuproxy.h"
#include "platform/dbus/StatusNotifierItem.h"
#include "platform/desktop/NamedImages.h"
#include "platform/desktop/SystemStatusItem.h"
#include "statusnotifieritemproxy.h"

#include <QCoreApplication>
#include <QDBusMetaType>
#include <QSignalSpy>
#include <QTest>

class TestStatusItem : public QObject {
    Q_OBJECT

    QDBusConnection m_client{QStringLiteral("<none>")};
    std::unique_ptr<FakeStatusNotifierWatcher> m_watcher;
    std::unique_ptr<SystemStatusItem> m_item;
    int m_clicks = 0;

    void makeItem() {
        m_item =
            std::make_unique<SystemStatusItem>(QDBusConnection::sessionBus(), "quillmore",
                                               NamedImages::applicationIcon(), "Open Quillmore");
        m_item->setAction([this] { ++m_clicks; });
    }

    QString service() const { return StatusNotifierItem::serviceNameForThisProcess(); }

    QVariant property(const QString &name) const { return readStatusItemProperty(m_client, name); }

    SniIconPixmapList iconPixmap() const {
        return qdbus_cast<SniIconPixmapList>(property("IconPixmap"));
    }

private Q_SLOTS:
    void initTestCase() {
        TestEnvironment::isolateUserFolders();
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs a session bus");
        DBusTypes::registerAll();
        m_client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "client");
        QVERIFY(m_client.isConnected());
    }

    void init() {
        m_clicks = 0;
        m_watcher = std::make_unique<FakeStatusNotifierWatcher>();
        QVERIFY(m_watcher->start());
    }

    void cleanup() {
        m_item.reset();
        m_watcher.reset();
    }

    void registersWithTheWatcher() {
        makeItem();
        QSignalSpy registered(m_watcher.get(), &FakeStatusNotifierWatcher::itemRegistered);
        QTRY_COMPARE(m_item->mode(), SystemStatusItem::Mode::StatusNotifier);
        QCOMPARE(registered.count(), 1);
        QCOMPARE(registered.at(0).at(0).toString(),
                 QStringLiteral("org.kde.StatusNotifierItem-%1-1")
                     .arg(QCoreApplication::applicationPid()));
        QCOMPARE(registered.at(0).at(1).toString(), QDBusConnection::sessionBus().baseService());

        QCOMPARE(property("Category").toString(), QStringLiteral("ApplicationStatus"));
        QCOMPARE(property("Status").toString(), QStringLiteral("Active"));
        QCOMPARE(property("Id").toString(), QStringLiteral("quillmore"));
        QCOMPARE(property("Title").toString(), QStringLiteral("Quillmore"));
        QCOMPARE(property("ItemIsMenu").toBool(), false);
        QCOMPARE(property("Menu").value<QDBusObjectPath>().path(), QStringLiteral("/MenuBar"));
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
        QCOMPARE(labels.at(0).at(1).toString(), QStringLiteral("BTC $64,000.50"));
        QCOMPARE(property("XAyatanaLabel").toString(), QStringLiteral("BTC $64,000.50"));
        QCOMPARE(property("XAyatanaLabelGuide").toString(), QStringLiteral("BTC $64,000.50"));
        QTRY_VERIFY(toolTips.count() >= 1);
        const SniToolTip tip = qdbus_cast<SniToolTip>(property("ToolTip"));
        QCOMPARE(tip.description, QStringLiteral("BTC $64,000.50"));

        m_item->setTitle("ETH $1.00");
        QTRY_COMPARE(labels.count(), 2);
        QCOMPARE(labels.at(1).at(0).toString(), QStringLiteral("ETH $1.00"));
    }

    void iconShowsOnlyWithoutTitle() {
        makeItem();
        QTRY_COMPARE(m_item->mode(), SystemStatusItem::Mode::StatusNotifier);
        // Nothing set: the placeholder keeps the item visible.
        QVERIFY(!iconPixmap().isEmpty());
        const SniIconPixmap first = iconPixmap().first();
        QCOMPARE(first.bytes.size(), first.width * first.height * 4);

        m_item->setImage(NamedImages::image("bitcoinsign.circle"));
        QVERIFY(!iconPixmap().isEmpty());
        // The first redraw drops the image; with an empty title the placeholder stays.
        m_item->setImage(std::nullopt);
        m_item->setTitle(QString());
        QVERIFY(!iconPixmap().isEmpty());
        m_item->setTitle("BTC $1.00");
        QVERIFY(iconPixmap().isEmpty());
        m_item->setTitle(QString());
        QVERIFY(!iconPixmap().isEmpty());
    }

    void activateIsTheClick() {
        makeItem();
        QTRY_COMPARE(m_item->mode(), SystemStatusItem::Mode::StatusNotifier);
        StatusNotifierItemProxy proxy(service(), statusItemPath, m_client);
        proxy.Activate(640, 3);
        QTRY_COMPARE(m_clicks, 1);
        QCOMPARE(m_item->buttonBounds(), QRect(640, 3, 1, 1));
        proxy.SecondaryActivate(10, 10);
        proxy.ContextMenu(10, 10);
        QDBusPendingReply<> last = proxy.Scroll(1, "vertical");
        QTRY_VERIFY(last.isFinished());
        QCOMPARE(m_clicks, 1);
    }

    void menuHasOneEntryThatClicks() {
        makeItem();
        QTRY_COMPARE(m_item->mode(), SystemStatusItem::Mode::StatusNotifier);
        DBusMenuProxy menu(service(), "/MenuBar", m_client);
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
        menu.Event(root.children.first().id, "hovered", QDBusVariant(QString()), 0);
        QDBusPendingReply<bool> show = menu.AboutToShow(0);
        QTRY_VERIFY(show.isFinished());
        QCOMPARE(m_clicks, 1);
    }

    void fallsBackToTheTrayWithoutWatcher() {
        m_watcher->stop();
        makeItem();
        QTRY_COMPARE(m_item->mode(), SystemStatusItem::Mode::Tray);
        // A watcher coming later takes the item over; one going away hands it back.
        QVERIFY(m_watcher->start());
        QTRY_COMPARE(m_item->mode(), SystemStatusItem::Mode::StatusNotifier);
        QCOMPARE(m_watcher->registeredItems().size(), 1);
        m_watcher->stop();
        QTRY_COMPARE(m_item->mode(), SystemStatusItem::Mode::Tray);
    }
};

QTEST_MAIN(TestStatusItem)
#include "tst_statusitem.moc"
