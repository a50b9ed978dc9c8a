/*
 * Checks the program's share actions. Each action must open exactly one link through a recording
 * opener, the mail link must keep its line breaks when decoded, and copying the share link must
 * replace the clipboard with plain text and raise a desktop notification. Without a notification
 * service, the failure must be logged once. Notifications go over the session bus to a fake
 * service that each test starts itself, and one test checks that this bus can activate only the
 * services the tests provide. The icon test points XDG_DATA_DIRS at a temporary folder and
 * restores it before comparing.
 */
#include "FakeNotificationService.h"
#include "LogCapture.h"
#include "RecordingUrlOpener.h"
#include "TestEnvironment.h"
#include "app/ShareActions.h"
#include "platform/dbus/DesktopNotifications.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

class TestShareActions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TestEnvironment::isolateUserFolders(); }

    // Each row pairs an action with the exact link it must open, compared in fully encoded form,
    // so spaces must read %20 and line breaks %0A.
    void links_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("link");
        QTest::newRow("rate") << "rate"
                              << "https://quillmore.example/review";
        QTest::newRow("mail")
            << "mail"
            << "mailto:?subject=The%20best%20crypto%20app%20I'm%20using."
               "&body=Hi%20there,%20%0A%0AI'm%20using%20this%20app%20to%20track%20my%20favorite%"
               "20cryptos,%20share%20with%20you:%20https://quillmore.example/";
        QTest::newRow("twitter")
            << "twitter"
            << "https://twitter.com/intent/tweet?url=https://quillmore.example/"
               "&text=Track%20your%20favorite%20cryptos%20on%20your%20desktop%20panel";
        QTest::newRow("facebook")
            << "facebook"
            << "https://www.facebook.com/sharer/sharer.php?u=https://quillmore.example/";
    }
    void links() {
        QFETCH(QString, action);
        QFETCH(QString, link);
        RecordingUrlOpener opener;
        // The notifications argument is null; these rows check only what reaches the opener.
        ShareActions share(&opener, nullptr);
        // Any action other than the first three names falls through to the final else, which the
        // last row relies on.
        if (action == QLatin1String("rate"))
            share.rateApp();
        else if (action == QLatin1String("mail"))
            share.shareViaEmail();
        else if (action == QLatin1String("twitter"))
            share.shareOnTwitter();
        else
            share.shareOnFacebook();
        // Exactly one URL must be opened per action; a second open, or none, fails here before the
        // link is compared.
        QCOMPARE(opener.opened.size(), 1);
        QCOMPARE(opener.opened.first().toString(QUrl::FullyEncoded), link);
    }

    void mailBodyKeepsItsLineBreaks() {
        // The query is parsed from the link itself, so decoding each %0A gives back a real newline
        // in the body.
        const QUrlQuery query(ShareActions::emailLink());
        QCOMPARE(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
                 QStringLiteral("Hi there, \n\nI'm using this app to track my favorite cryptos, "
                                "share with you: https://quillmore.example/"));
    }

    void copyShareLink() {
        FakeNotificationService service;
        QVERIFY(service.start());
        DesktopNotifications notifications;
        ShareActions share(nullptr, &notifications);
        // The clipboard first gets rich content, both HTML and text, so the check below proves the
        // copy replaces every earlier format instead of adding text beside the HTML; release hands
        // the data to the clipboard.
        auto earlier = std::make_unique<QMimeData>();
        earlier->setHtml(QStringLiteral("<b>earlier</b>"));
        earlier->setText(QStringLiteral("earlier"));
        QGuiApplication::clipboard()->setMimeData(earlier.release());

        share.copyShareLink();
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        // Only text/plain may remain after the copy.
        QCOMPARE(data->formats(), QStringList{QStringLiteral("text/plain")});
        QCOMPARE(data->text(), QStringLiteral("https://quillmore.example/"));
        // The notification reaches the service over the bus asynchronously, so its arrival is
        // polled.
        QTRY_COMPARE(service.notifications().size(), 1);
        const FakeNotificationService::Notification shown = service.notifications().first();
        QCOMPARE(shown.summary, QStringLiteral("Link Copied"));
        QCOMPARE(shown.body, QStringLiteral("https://quillmore.example/ copied in pasteboard! "
                                            "Thanks for sharing! 🤟"));
        // The notification must ask for a sound through the sound-name hint; the value is not
        // checked.
        QVERIFY(shown.hints.contains(QStringLiteral("sound-name")));
    }

    // Installed, a notification names the theme's icon; not installed, it carries the icon file.
    void notificationIcon_data() {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("installed") << true << QStringLiteral("quillmore");
        QTest::newRow("not installed") << false << QStringLiteral("/cache/icons/quillmore.png");
    }

    void notificationIcon() {
        QFETCH(bool, installed);
        QFETCH(QString, expected);
        // In the installed row the temporary folder gets an empty icon file under the theme's
        // scalable apps path, so only the file's existence can decide the lookup.
        QTemporaryDir data;
        if (installed) {
            QVERIFY(QDir(data.path()).mkpath(QStringLiteral("icons/hicolor/scalable/apps")));
            QFile icon(data.filePath(QStringLiteral("icons/hicolor/scalable/apps/quillmore.svg")));
            QVERIFY(icon.open(QIODevice::WriteOnly));
        }
        // The previous value is saved and put back right after the lookup, so later tests see the
        // environment as before.
        const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_DIRS", data.path().toUtf8());
        const QString icon = DesktopNotifications::iconFor(
            QStringLiteral("quillmore"), QStringLiteral("/cache/icons/quillmore.png"));
        qputenv("XDG_DATA_DIRS", dataDirs);
        QCOMPARE(icon, expected);

        // The chosen icon is then sent with a real notification, to check that it reaches the
        // service unchanged as the app icon.
        FakeNotificationService service;
        QVERIFY(service.start());
        DesktopNotifications notifications;
        notifications.setAppIcon(icon);
        notifications.notify(QStringLiteral("Link Copied"), QStringLiteral("copied"));
        QTRY_COMPARE(service.notifications().size(), 1);
        QCOMPARE(service.notifications().first().appIcon, expected);
    }

    // The tests' bus starts no service installed on the machine: a desktop's notification daemon
    // would take the next test's call and answer after its start-up, or never.
    void testBusStartsOnlyTheTestsServices() {
        // Asks the bus daemon which names it can start on demand.
        const QDBusReply<QStringList> names =
            QDBusConnection::sessionBus().interface()->activatableServiceNames();
        QVERIFY(names.isValid());
        // The daemon lists its own name; every other activatable name must come from a .service
        // file in the tests' folder, named by the file's base name, so org.example.Foo.service
        // gives org.example.Foo.
        QStringList expected{QStringLiteral("org.freedesktop.DBus")};
        const QDir provided(QStringLiteral(QUILLMORE_TEST_BUS_SERVICES));
        for (const QFileInfo &file : provided.entryInfoList({QStringLiteral("*.service")}))
            expected << file.completeBaseName();
        // Sorting both lists makes the comparison independent of order.
        QStringList found = names.value();
        found.sort();
        expected.sort();
        QCOMPARE(found, expected);
    }

    // No fake service is started here, so the notification call fails; the copy must still happen
    // and the failure must show as exactly one log line.
    void withoutNotificationServiceOneLogLine() {
        DesktopNotifications notifications;
        ShareActions share(nullptr, &notifications);
        LogCapture log;
        QSignalSpy delivered(&notifications, &DesktopNotifications::delivered);
        share.copyShareLink();
        QTRY_COMPARE(delivered.size(), 1);
        // An id of 0 in the delivered signal marks the notification as not shown.
        QCOMPARE(delivered.first().first().toUInt(), 0u);
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.lines().first().startsWith(QStringLiteral("Notification not shown: ")));
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("https://quillmore.example/"));
    }
};

QTEST_MAIN(TestShareActions)
#include "tst_shareactions.moc"
