// The Debian package as a user gets it: made by CPack from this build, unpacked into a scratch
// root with dpkg -x, its files and declared dependencies checked, and the installed program
// started once against the fake services.
#include "ChildProgram.h"
#include "DBusProperty.h"
#include "FakeHttpService.h"
#include "FakeStatusNotifierWatcher.h"
#include "TestEnvironment.h"
#include "platform/DefaultsStore.h"
#include "settings/SettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs a program to its end while the event loop turns; its standard output, or nothing when it
// failed.
std::optional<QByteArray> run(const QString &program, const QStringList &arguments,
                              const QString &folder = {}) {
    // The child's errors go straight to the test's own error output, so only its standard output
    // is kept and returned.
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With no folder given, the child runs in the test's current working directory.
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    // The wait turns the event loop for up to 600000 ms (ten minutes), which leaves room for a
    // full CPack run; a start failure or a timeout both give nullopt.
    if (!process.waitForStarted() ||
        !QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 600000))
        return std::nullopt;
    // A crash or a nonzero exit code also counts as failure, so callers can simply QVERIFY the
    // optional.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    // The output is read only after the child has ended, once all of it is in the buffer.
    return process.readAllStandardOutput();
}

// A missing or unreadable file gives an empty array, so a later contains() check fails instead of
// the test stopping here.
QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// initTestCase builds and unpacks the package once, and every later slot reads from m_package and
// m_root; m_scratch owns both folders.
class TestPackage : public QObject {
    Q_OBJECT

    QTemporaryDir m_scratch;
    // The full path of the single .deb that CPack produced.
    QString m_package;
    QString m_root;
    // The isolated home folder from TestEnvironment; the autostart entry is looked for below it.
    QString m_home;
    // A named, unconnected placeholder that initTestCase replaces with a real session-bus
    // connection.
    QDBusConnection m_client{QStringLiteral("<none>")};

private Q_SLOTS:
    void initTestCase() {
        m_home = TestEnvironment::isolateSettings();
        QVERIFY(m_scratch.isValid());
        m_client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "client");
        // The package of this build, made in a folder of the test's own.
        const QString packages = m_scratch.filePath(QStringLiteral("packages"));
        // CPack runs in the build folder, makes only the DEB generator's output and writes it into
        // the scratch packages folder through -B.
        QVERIFY(run(QStringLiteral(QUILLMORE_CPACK),
                    {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("-B"), packages},
                    QStringLiteral(QUILLMORE_BUILD_DIR)));
        const QStringList debs = QDir(packages).entryList({QStringLiteral("*.deb")});
        // Exactly one .deb must appear, so the choice of package below is never ambiguous.
        QCOMPARE(debs.size(), 1);
        m_package = packages + QLatin1Char('/') + debs.first();
        m_root = m_scratch.filePath(QStringLiteral("root"));
        // dpkg -x only extracts the files into m_root; nothing is installed on the system.
        QVERIFY(run(QStringLiteral("dpkg"), {QStringLiteral("-x"), m_package, m_root}));
    }

    void declaresWhatItNeeds() {
        const std::optional<QByteArray> depends =
            run(QStringLiteral("dpkg-deb"),
                {QStringLiteral("-f"), m_package, QStringLiteral("Depends")});
        // Each name is matched as a substring of the Depends field, so a version constraint
        // written after a name still passes.
        QVERIFY(depends);
        for (const char *package :
             {"libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6network6", "libqt6websockets6",
              "libqt6svg6", "libqt6dbus6", "qt6-qpa-plugins", "qt6-image-formats-plugins",
              "libxcb1", "libxcb-keysyms1"})
            QVERIFY2(depends->contains(package), depends->constData());
        const std::optional<QByteArray> name =
            run(QStringLiteral("dpkg-deb"),
                {QStringLiteral("-f"), m_package, QStringLiteral("Package")});
        // value_or turns a failed run into an empty array, so the comparison fails instead of
        // throwing bad_optional_access.
        QCOMPARE(name.value_or(QByteArray()).trimmed(), QByteArray("quillmore"));
    }

    // The program, its menu entry and its icon where desktops look for them.
    void installsTheDesktopFiles() {
        QVERIFY(QFileInfo(m_root + QStringLiteral("/usr/bin/quillmore")).isExecutable());
        const QString entry = m_root + QStringLiteral("/usr/share/applications/quillmore.desktop");
        // run returns nullopt unless the validator exits with 0.
        QVERIFY(run(QStringLiteral("desktop-file-validate"), {entry}));
        const QByteArray text = readFile(entry);
        // The surrounding newlines make each key match a whole line, not the start of a longer
        // value.
        QVERIFY(text.contains("\nCategories=Office;Finance;\n"));
        QVERIFY(text.contains("\nIcon=quillmore\n"));
        QVERIFY(text.contains("\nExec=quillmore\n"));
        const QString icons = m_root + QStringLiteral("/usr/share/icons/hicolor");
        QVERIFY(QFile::exists(icons + QStringLiteral("/scalable/apps/quillmore.svg")));
        // Each hicolor size folder must hold a PNG of exactly that size; a missing file loads as a
        // null image of size 0x0 and fails.
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            const QImage icon(icons + QStringLiteral("/%1x%1/apps/quillmore.png").arg(size));
            QCOMPARE(icon.size(), QSize(size, size));
        }
    }

    // Started from where the package put it, with "Launch at login" on: it shows the prices in
    // the panel, its autostart entry runs the installed program, and it ends on SIGTERM.
    void theInstalledProgramRuns() {
        FakeMarketService market;
        QVERIFY(market.start());
        const QJsonArray coins{
            QJsonObject{{"id", "bitcoin"}, {"symbol", "btc"}, {"current_price", 64000.5}}};
        // A single coin at 64000.5 gives the panel label the "64" that is awaited below.
        market.setMarkets(QJsonDocument(coins).toJson(QJsonDocument::Compact));
        FakeStatusNotifierWatcher watcher;
        QVERIFY(watcher.start());
        // The spy is attached before the program starts, so its registration cannot be missed.
        QSignalSpy registered(&watcher, &FakeStatusNotifierWatcher::itemRegistered);
        // The setting is on before launch, so the program is expected to write its autostart
        // entry.
        SettingsKeys::launchWhenLogin().setValue(true);

        const QString installed = m_root + QStringLiteral("/usr/bin/quillmore");
        ChildProgram program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The installed program fetches prices from the fake market, and XDG_DATA_DIRS points it
        // at the unpacked share folder.
        environment.insert(QStringLiteral("QUILLMORE_COINGECKO_URL"), market.baseUrl().toString());
        environment.insert(QStringLiteral("XDG_DATA_DIRS"), m_root + QStringLiteral("/usr/share"));
        QVERIFY(program.start(installed, environment));

        QTRY_COMPARE_WITH_TIMEOUT(registered.count(), 1, 60000);
        // The first argument of the first registration is the item's bus service name.
        const QString service = registered.first().first().toString();
        QTRY_VERIFY_WITH_TIMEOUT(readDBusProperty(m_client, service, statusItemPath,
                                                  statusItemInterface,
                                                  QStringLiteral("XAyatanaLabel"))
                                     .toString()
                                     .contains(QStringLiteral("64")),
                                 60000);
        const QString autostart = m_home + QStringLiteral("/config/autostart/quillmore.desktop");
        QTRY_VERIFY(QFile::exists(autostart));
        // Exec must name the unpacked binary's full path on a line of its own.
        QVERIFY2(readFile(autostart).contains("\nExec=" + installed.toUtf8() + '\n'),
                 readFile(autostart).constData());

        QVERIFY(program.terminatesCleanly());
    }
};

QTEST_MAIN(TestPackage)
#include "tst_package.moc"
