#include "FakeHttpService.h"
#include "platform/ConnectivityMonitor.h"
#include "platform/ServiceEndpoints.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// A network manager that tells the test of each request it starts.
class WatchedNetwork final : public QNetworkAccessManager {
public:
    std::function<void(QNetworkReply *)> started;

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *data) override {
        QNetworkReply *reply = QNetworkAccessManager::createRequest(operation, request, data);
        if (started)
            started(reply);
        return reply;
    }
};

// A loopback address nothing listens on: a port the system just handed out and took back.
QUrl closedAddress() {
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return {};
    const quint16 port = server.serverPort();
    server.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/api/v3/ping").arg(port));
}

} // namespace

// A newer check supersedes the probe under way. Without a network the probe's failure is often
// already on its way when a failed market request asks for that newer check: the superseded
// probe must not be failed a second time (Qt warns of an internal problem on every start).
class TestConnectivitySupersede : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("must only be called once")));
    }

    // The newer check comes while the failed probe has reported its error, before it finished.
    void supersededWhileItsFailureIsDelivered() {
        // Nothing listens there: every probe fails.
        const QUrl closed = closedAddress();
        QVERIFY(closed.isValid());
        WatchedNetwork network;
        ConnectivityMonitor monitor(&network, closed,
                                    QString::fromLatin1(FakeMarketService::probeBody));
        QSignalSpy down(&monitor, &ConnectivityMonitor::disconnected);
        int probes = 0;
        QPointer<QNetworkReply> first;
        bool superseded = false;
        network.started = [&](QNetworkReply *reply) {
            if (++probes > 1)
                return;
            first = reply;
            connect(reply, &QNetworkReply::errorOccurred, &monitor, [&] {
                QVERIFY(!first->isFinished());
                superseded = true;
                monitor.checkConnectivity();
            });
        };
        monitor.checkConnectivity();
        QTRY_VERIFY_WITH_TIMEOUT(superseded, 30000);
        QCOMPARE(probes, 2);
        // The newer probe reports; the superseded one goes away unreported.
        QTRY_COMPARE_WITH_TIMEOUT(down.count(), 1, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), 30000);
        QCOMPARE(down.count(), 1);
    }

    // The monitor goes away while its probe's failure is delivered.
    void destroyedWhileItsFailureIsDelivered() {
        const QUrl closed = closedAddress();
        QVERIFY(closed.isValid());
        WatchedNetwork network;
        auto monitor = std::make_unique<ConnectivityMonitor>(
            &network, closed, QString::fromLatin1(FakeMarketService::probeBody));
        QPointer<QNetworkReply> probe;
        network.started = [&](QNetworkReply *reply) {
            probe = reply;
            connect(reply, &QNetworkReply::errorOccurred, this, [&] { monitor.reset(); });
        };
        monitor->checkConnectivity();
        QTRY_VERIFY_WITH_TIMEOUT(!monitor, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(probe.isNull(), 30000);
    }
};

QTEST_MAIN(TestConnectivitySupersede)
#include "tst_connectivitysupersede.moc"
