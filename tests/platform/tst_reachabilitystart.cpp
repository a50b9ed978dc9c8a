#include "platform/ConnectivityMonitor.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

bool gioMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libgio-2.0");
}

} // namespace

// Watching reachability brings nothing into the process that the session does not use: without
// NetworkManager the GLib backend (and GIO with it) stays out unless GIO is loaded already, and
// the monitor re-checks on its timer instead.
class TestReachabilityStart : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loadsNoGio() {
        if (gioMapped())
            QSKIP("GIO is in this process already: nothing to tell");
        // Where NetworkManager runs, its backend (and GIO with it) is loaded on purpose.
        if (QFileInfo::exists(QStringLiteral("/run/NetworkManager")))
            QSKIP("NetworkManager runs here: its backend is wanted");
        ConnectivityMonitor monitor(nullptr, QUrl(QStringLiteral("http://127.0.0.1:9/")),
                                    QStringLiteral("ok"));
        monitor.startNotifier();
        QVERIFY(!gioMapped());
    }
};

QTEST_GUILESS_MAIN(TestReachabilityStart)
#include "tst_reachabilitystart.moc"
