/*
 * Exercises HttpClient against a local FakeHttpService: each test sets a canned reply for a path,
 * sends a GET through the fetch helper, and checks the HttpResponse handed to the callback
 * together with the raw query the service recorded. The service starts once for the whole run, and
 * its request log is cleared before every test, so request counts only see the current test. Every
 * client the tests build shares the one QNetworkAccessManager. Query encoding is also checked on
 * its own through the static encodeQuery, with no network involved.
 */
#include "FakeHttpService.h"
#include "platform/HttpClient.h"
#include "platform/ServiceEndpoints.h"

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTest>

class TestHttpClient : public QObject {
    Q_OBJECT

    QNetworkAccessManager m_network;
    FakeHttpService m_service;

    // Turns the callback-based get into a blocking call by running the event loop until the
    // callback has stored a response, giving nullopt if nothing arrives within 10 seconds; tests
    // then fail on QVERIFY(r).
    std::optional<HttpResponse> fetch(HttpClient &client, const QString &path,
                                      const QueryParameters &parameters = {}) {
        std::optional<HttpResponse> result;
        // The parameters go in separately rather than in the joined URL, so the client does the
        // encoding that the tests inspect.
        client.get(ServiceEndpoints::join(m_service.baseUrl(), path), parameters,
                   [&](const HttpResponse &r) { result = r; });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 10000))
            return std::nullopt;
        return result;
    }

private Q_SLOTS:
    // Every test depends on baseUrl, so a failed start stops the run here.
    void initTestCase() { QVERIFY(m_service.start()); }
    void init() { m_service.clearRequests(); }

    void queryEncoding_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("encoded");
        // The comma becomes %2C, and a boolean QVariant is written as 1 or 0, while the text
        // "true" row further down passes through as written.
        QTest::newRow("comma") << "ids" << QVariant("bitcoin,ethereum") << "ids=bitcoin%2Cethereum";
        QTest::newRow("boolean true") << "tickers" << QVariant(true) << "tickers=1";
        QTest::newRow("boolean false") << "tickers" << QVariant(false) << "tickers=0";
        QTest::newRow("number") << "per_page" << QVariant(100) << "per_page=100";
        QTest::newRow("text true") << "sparkline" << QVariant("true") << "sparkline=true";
        // A space becomes %20 rather than '+', and '&', '=' and '+' are escaped so a value cannot
        // break into extra key/value pairs; '/' and '?' stay as they are, as the next row
        // requires.
        QTest::newRow("space and reserved")
            << "q" << QVariant("a b&c=d+e") << "q=a%20b%26c%3Dd%2Be";
        QTest::newRow("slash and question kept") << "q" << QVariant("a/b?c") << "q=a/b?c";
        // The euro sign goes out as its three UTF-8 bytes, each percent-escaped.
        QTest::newRow("unicode") << "q" << QVariant("€") << "q=%E2%82%AC";
        // An empty value still produces the key followed by '='.
        QTest::newRow("empty") << "ids" << QVariant("") << "ids=";
    }
    void queryEncoding() {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QString, encoded);
        QCOMPARE(HttpClient::encodeQuery({{key, value}}), encoded);
    }

    void keysGoOutInAscendingOrderOnTheWire() {
        m_service.setReply("/q", 200, "ok");
        HttpClient client(&m_network);
        // The parameters are given unsorted; the expected raw query lists them by key: ids,
        // per_page, sparkline, vs_currency.
        const auto r = fetch(client, "/q",
                             {{"vs_currency", "usd"},
                              {"ids", "bitcoin,ethereum"},
                              {"per_page", 100},
                              {"sparkline", "true"}});
        QVERIFY(r && r->ok());
        // value(0) yields a default entry when nothing was recorded, so a missing request fails
        // the comparison instead of crashing.
        QCOMPARE(
            m_service.requests("/q").value(0).rawQuery,
            QStringLiteral("ids=bitcoin%2Cethereum&per_page=100&sparkline=true&vs_currency=usd"));
    }

    void statusValidation_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("ok");
        // Everything from 200 through 299 counts as ok; the failing codes must produce an error
        // text that names the code.
        QTest::newRow("200") << 200 << true;
        QTest::newRow("204") << 204 << true;
        QTest::newRow("299") << 299 << true;
        QTest::newRow("404") << 404 << false;
        QTest::newRow("500") << 500 << false;
        QTest::newRow("503") << 503 << false;
    }
    void statusValidation() {
        QFETCH(int, status);
        QFETCH(bool, ok);
        // The text/html type shows that only the status decides ok here.
        m_service.setReply("/s", FakeHttpService::Reply{status, "body", "text/html"});
        HttpClient client(&m_network);
        const auto r = fetch(client, "/s");
        QVERIFY(r);
        QCOMPARE(r->ok(), ok);
        if (!ok)
            QCOMPARE(r->error,
                     QStringLiteral("Response status code was unacceptable: %1.").arg(status));
    }

    // Redirects to another host or port were followed, the user's coin ids in the query with
    // them. Only a redirect within the same service is.
    void redirectsStayWithTheService_data() {
        QTest::addColumn<bool>("sameOrigin");
        QTest::newRow("same service") << true;
        QTest::newRow("another port") << false;
    }
    void redirectsStayWithTheService() {
        // The Location header points at /target either on this service or on a second one on
        // another port; /moved must be asked exactly once with its query, and only the same-origin
        // row may reach /target.
        QFETCH(bool, sameOrigin);
        FakeHttpService other;
        QVERIFY(other.start());
        other.setReply("/target", 200, "elsewhere");
        m_service.setReply("/target", 200, "here");
        const QUrl base = sameOrigin ? m_service.baseUrl() : other.baseUrl();
        FakeHttpService::Reply moved{302, {}};
        moved.headers = {{"Location", base.toString().toUtf8() + "/target?ids=bitcoin"}};
        m_service.setReply("/moved", moved);

        HttpClient client(&m_network);
        const auto r = fetch(client, "/moved", {{"ids", "bitcoin"}});
        QVERIFY(r);
        QCOMPARE(m_service.requestCount("/moved"), 1);
        QCOMPARE(m_service.requests("/moved").first().rawQuery, QStringLiteral("ids=bitcoin"));
        if (sameOrigin) {
            QVERIFY(r->ok());
            QCOMPARE(*r->body, QByteArray("here"));
            QCOMPARE(m_service.requestCount("/target"), 1);
        } else {
            QVERIFY(!r->ok());
            // A refused redirect leaves no body at all, not an empty one.
            QCOMPARE(r->body, std::optional<QByteArray>());
        }
        // The second service must see no request in either row, which is what shows that the
        // cross-origin redirect was not followed.
        QCOMPARE(other.requests().size(), 0);
    }

    void anyContentTypeIsAccepted() {
        m_service.setReply("/html", FakeHttpService::Reply{200, "<html/>", "text/html"});
        HttpClient client(&m_network);
        const auto r = fetch(client, "/html");
        QVERIFY(r && r->ok());
        QCOMPARE(*r->body, QByteArray("<html/>"));
    }

    void timeOutIsAFailure() {
        FakeHttpService::Reply slow{200, "late"};
        // A 3000 ms delay against a 200 ms client timeout means the client's own timer must end
        // the request, with a non-empty error.
        slow.delay = std::chrono::milliseconds(3000);
        m_service.setReply("/slow", slow);
        HttpClient client(&m_network);
        client.setTimeout(std::chrono::milliseconds(200));
        const auto r = fetch(client, "/slow");
        QVERIFY(r);
        QVERIFY(!r->ok());
        QVERIFY(!r->error.isEmpty());
    }

    void droppedConnectionIsAFailure() {
        FakeHttpService::Reply drop;
        drop.drop = true;
        m_service.setReply("/drop", drop);
        HttpClient client(&m_network);
        const auto r = fetch(client, "/drop");
        QVERIFY(r && !r->ok());
    }

    void refusedConnectionIsAFailure() {
        // Binds a free port on localhost and closes it again, so the request most likely meets no
        // listener and is refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        HttpClient client(&m_network);
        std::optional<HttpResponse> result;
        // The URL is outside the fake service, so this calls get without parameters and waits with
        // QTRY_VERIFY instead of going through fetch.
        client.get(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port)),
                   [&](const HttpResponse &r) { result = r; });
        QTRY_VERIFY(result.has_value());
        QVERIFY(!result->ok());
        QVERIFY(!result->error.isEmpty());
    }

    void oversizedBodyIsAFailureNotACrash() {
        // A body one MiB over maximumBodySize must produce a failed response rather than be kept.
        m_service.setReply("/big", 200, QByteArray(HttpClient::maximumBodySize + 1024 * 1024, 'x'));
        HttpClient client(&m_network);
        const auto r = fetch(client, "/big");
        QVERIFY(r);
        QVERIFY(!r->ok());
        // Replaces the large reply with an empty one so the service no longer holds that buffer.
        m_service.setReply("/big", 200, {});
    }
};

QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
