/*
 * Drives WebSocketClient against a local FakeLiveFeed server and against bare TCP servers,
 * recording every event its receiver gets, in order. init starts a fresh feed before each test and
 * cleanup destroys the client before the feed. Most checks compare the whole sequence of event
 * kinds: each failure, timeout, close or drop must end in exactly one event, frames must become
 * Text or Binary events, and messages over maximumIncomingSize must end the connection without
 * reaching the receiver.
 */
#include "FakeLiveFeed.h"
#include "platform/WebSocketClient.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

using Kind = WebSocketEvent::Kind;

class TestWebSocketClient : public QObject {
    Q_OBJECT

private:
    // Each call replaces the previous client; the receiver appends to m_events, and the timeout
    // bounds the handshake.
    void openClient(const QUrl &url, std::chrono::milliseconds timeout = 5s) {
        m_client = std::make_unique<WebSocketClient>();
        m_client->setReceiver([this](const WebSocketEvent &event) { m_events.append(event); });
        m_client->open(url, timeout);
    }

    // Projects the events onto their kinds so QTRY_COMPARE can match the whole sequence at once.
    QList<Kind> kinds() const {
        QList<Kind> out;
        for (const WebSocketEvent &event : m_events)
            out.append(event.kind);
        return out;
    }

    std::unique_ptr<FakeLiveFeed> m_stream;
    std::unique_ptr<WebSocketClient> m_client;
    QList<WebSocketEvent> m_events;

private Q_SLOTS:
    void init() {
        m_events.clear();
        m_stream = std::make_unique<FakeLiveFeed>();
        QVERIFY(m_stream->start());
    }

    void cleanup() {
        // The client goes first, while the feed it may still be connected to exists.
        m_client.reset();
        m_stream.reset();
    }

    void refusedConnectionIsOneError() {
        QTcpServer closed;
        // Port 0 lets the system pick a free port; closing the server right away leaves that port
        // refusing connections.
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        openClient(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws/x").arg(port)));
        QTRY_COMPARE(kinds(), QList<Kind>{Kind::Error});
        QVERIFY(m_events.first().error);
        QVERIFY(!m_events.first().error->isEmpty());
    }

    void handshakeNotDoneInTimeIsAnError() {
        // This server accepts the TCP connection but never answers the upgrade request, so only
        // the 50 ms timeout can end the handshake.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        openClient(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws/x").arg(silent.serverPort())), 50ms);
        QTRY_COMPARE(kinds(), QList<Kind>{Kind::Error});
        QCOMPARE(m_events.first().error, QStringLiteral("The request timed out."));
        QVERIFY(!m_client->isConnected());
    }

    void closingHandshakeIsOneDisconnected() {
        openClient(QUrl(m_stream->baseUrl().toString() + "/ws/x"));
        QTRY_COMPARE(kinds(), QList<Kind>{Kind::Connected});
        // CloseCodeGoingAway is 1001; the Disconnected event carries both that code and the reason
        // text.
        m_stream->closeLatest(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("bye"));
        QTRY_COMPARE(kinds(), (QList<Kind>{Kind::Connected, Kind::Disconnected}));
        QCOMPARE(m_events.last().reason, QStringLiteral("bye"));
        QCOMPARE(m_events.last().code, quint16(1001));
    }

    void droppedTransportIsOneError() {
        openClient(QUrl(m_stream->baseUrl().toString() + "/ws/x"));
        QTRY_COMPARE(kinds(), QList<Kind>{Kind::Connected});
        // Cutting the connection without a closing handshake is reported as Error, not
        // Disconnected.
        m_stream->abortLatest();
        QTRY_COMPARE(kinds(), (QList<Kind>{Kind::Connected, Kind::Error}));
    }

    void framesBecomeEvents() {
        openClient(QUrl(m_stream->baseUrl().toString() + "/ws/x"));
        QTRY_COMPARE(kinds(), QList<Kind>{Kind::Connected});
        m_stream->sendText(QStringLiteral("hello"));
        m_stream->sendBinary(QByteArray("\x01\x02", 2));
        QTRY_COMPARE(kinds(), (QList<Kind>{Kind::Connected, Kind::Text, Kind::Binary}));
        QCOMPARE(m_events.at(1).text, QStringLiteral("hello"));
        QCOMPARE(m_events.at(2).data, QByteArray("\x01\x02", 2));
    }

    // Without a limit a 100 MB frame froze the program for seconds and its content was used.
    void framesOverTheLimitAreRefused_data() {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("oneFrame");
        QTest::addColumn<bool>("refused");
        // Rows sit at the limit and one past it; with oneFrame the feed's frame size is the whole
        // message, otherwise its own framing is used, so the limit is checked on a single frame
        // and on a message in several frames.
        const auto limit = qsizetype(WebSocketClient::maximumIncomingSize);
        QTest::newRow("at the limit, one frame") << limit << true << false;
        QTest::newRow("at the limit, in frames") << limit << false << false;
        QTest::newRow("over the limit, one frame") << limit + 1 << true << true;
        QTest::newRow("over the limit, in frames") << limit + 1 << false << true;
        QTest::newRow("100 MB, one frame") << qsizetype(100) * 1024 * 1024 << true << true;
    }

    void framesOverTheLimitAreRefused() {
        QFETCH(qsizetype, size);
        QFETCH(bool, oneFrame);
        QFETCH(bool, refused);
        openClient(QUrl(m_stream->baseUrl().toString() + "/ws/x"));
        QTRY_COMPARE(kinds(), QList<Kind>{Kind::Connected});
        if (oneFrame)
            m_stream->setOutgoingFrameSize(quint64(size));
        // Every character is 'x', so the UTF-8 payload is exactly size bytes; "after" then shows
        // whether anything behind a refused message still gets through.
        m_stream->sendText(QString(size, QLatin1Char('x')));
        m_stream->sendText(QStringLiteral("after"));
        if (!refused) {
            QTRY_COMPARE(kinds(), (QList<Kind>{Kind::Connected, Kind::Text, Kind::Text}));
            QCOMPARE(m_events.at(1).text.size(), size);
            QCOMPARE(m_events.at(2).text, QStringLiteral("after"));
            return;
        }
        // The connection ends, once, and nothing of the frame or after it comes through.
        QTRY_COMPARE(m_events.size(), 2);
        // The ending is either a close with CloseCodeTooMuchData (1009) or an Error, never both.
        QVERIFY(kinds().last() == Kind::Disconnected || kinds().last() == Kind::Error);
        if (kinds().last() == Kind::Disconnected)
            QCOMPARE(m_events.last().code, quint16(QWebSocketProtocol::CloseCodeTooMuchData));
        // Once the feed has no open connection nothing more can arrive; processEvents then
        // delivers anything still queued, and the count must stay at two.
        QTRY_COMPARE(m_stream->openConnectionCount(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(m_events.size(), 2);
        QVERIFY(!m_client->isConnected());
    }

    void sendTextOnlyWhenConnected() {
        openClient(QUrl(m_stream->baseUrl().toString() + "/ws/x"));
        bool written = false;
        // Before the handshake sendText returns false and its callback never runs.
        QVERIFY(!m_client->sendText(QStringLiteral("early"), [&] { written = true; }));
        QTRY_COMPARE(kinds(), QList<Kind>{Kind::Connected});
        QVERIFY(!written);
        QVERIFY(m_client->sendText(QStringLiteral("now"), [&] { written = true; }));
        // Reported afterwards, not inside the call.
        QVERIFY(!written);
        QTRY_VERIFY(written);
        QTRY_COMPARE(m_stream->frames().size(), 1);
        QCOMPARE(m_stream->frames().first().text, QStringLiteral("now"));
    }

    void droppedClientReportsNothing() {
        openClient(QUrl(m_stream->baseUrl().toString() + "/ws/x"));
        QTRY_COMPARE(kinds(), QList<Kind>{Kind::Connected});
        m_client->drop();
        QVERIFY(!m_client->isConnected());
        QVERIFY(!m_client->sendText(QStringLiteral("late")));
        QCOMPARE(kinds(), QList<Kind>{Kind::Connected});
        // Once the other end has seen the connection end, nothing more can come.
        QTRY_COMPARE(m_stream->openConnectionCount(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(kinds(), QList<Kind>{Kind::Connected});
    }
};

QTEST_GUILESS_MAIN(TestWebSocketClient)
#include "tst_websocketclient.moc"
