// The status item under the Ayatana indicator service (ayatana-indicator-application, the
// watcher behind XFCE's indicator plugin and other indicator panels), run as a panel runs it: the
// text the service hands to the panel as the item's tool tip follows the title.
#include "TestEnvironment.h"
#include "platform/dbus/DBusTypes.h"
#include "platform/dbus/StatusNotifierItem.h"
#include "platform/desktop/NamedImages.h"
#include "platform/desktop/SystemStatusItem.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QTest>

namespace {

const QString serviceProgram = QStringLiteral(
    "/usr/libexec/ayatana-indicator-application/ayatana-indicator-application-service");

// What the service tells its panels about the applications, as gdbus prints it: one tuple per
// item (icon name, position, bus name, object, icon path, label, guide, accessible description,
// hint, title).
QString applications() {
    QProcess gdbus;
    gdbus.start(
        QStringLiteral("gdbus"),
        {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
         QStringLiteral("org.ayatana.indicator.application"), QStringLiteral("--object-path"),
         QStringLiteral("/org/ayatana/indicator/application/service"), QStringLiteral("--method"),
         QStringLiteral("org.ayatana.indicator.application.service.GetApplications")});
    if (!QTest::qWaitFor([&] { return gdbus.state() == QProcess::NotRunning; }, 20000))
        return {};
    return QString::fromUtf8(gdbus.readAllStandardOutput());
}

} // namespace

class TestIndicatorService : public QObject {
    Q_OBJECT

    QProcess m_service;

private Q_SLOTS:
    void initTestCase() {
        TestEnvironment::isolateUserFolders();
        DBusTypes::registerAll();
        m_service.setProgram(serviceProgram);
        m_service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_service.start();
        QVERIFY2(m_service.waitForStarted(), "needs ayatana-indicator-application");
        QTRY_VERIFY_WITH_TIMEOUT(QDBusConnection::sessionBus().interface()->isServiceRegistered(
                                     SystemStatusItem::watcherService),
                                 20000);
    }

    void cleanupTestCase() {
        m_service.terminate();
        m_service.waitForFinished();
    }

    // The service reads the item's description again each time the title changes.
    void theToolTipFollowsTheTitle() {
        SystemStatusItem item(QDBusConnection::sessionBus(), QStringLiteral("quillmore"),
                              NamedImages::applicationIcon(), QStringLiteral("Open Quillmore"));
        QTRY_COMPARE(item.mode(), SystemStatusItem::Mode::StatusNotifier);
        QTRY_VERIFY_WITH_TIMEOUT(applications().contains(QStringLiteral("'quillmore'")), 20000);
        for (const QString &title :
             {QStringLiteral("BTC $64,000.50"), QStringLiteral("BTC $64,100.00")}) {
            item.setTitle(title);
            const QString shown = QStringLiteral("'%1', '%1', '%1'").arg(title);
            QTRY_VERIFY2_WITH_TIMEOUT(applications().contains(shown), qPrintable(applications()),
                                      20000);
        }
    }
};

QTEST_MAIN(TestIndicatorService)
#include "tst_indicatorservice.moc"
