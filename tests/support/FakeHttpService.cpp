/*
 * A scripted HTTP server on loopback. handleRequest records each request's path and raw query,
 * then looks up the scripted Reply for the path. It answers at once, answers after a timer, or
 * aborts the connection. setGone closes and reopens the listening sockets on the same port.
 * FakeMarketService adds a probe path and a markets path, and builds data-center services that
 * point at this server.
 */
#include "FakeHttpService.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

FakeHttpService::FakeHttpService(QObject *parent)
    : QAbstractHttpServer(parent) {}

FakeHttpService::~FakeHttpService() = default;

bool FakeHttpService::start() {
    // Port 0 asks for a free port; listen returns the one chosen, or 0 on failure.
    const quint16 port = listen(QHostAddress::LocalHost, 0);
    if (port == 0)
        return false;
    m_baseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
    return true;
}

void FakeHttpService::setGone(bool gone) {
    m_gone = gone;
    // Closing the listening sockets refuses new connections; coming back listens again on the port
    // from the base URL.
    for (QTcpServer *server : servers()) {
        if (gone)
            server->close();
        else
            server->listen(QHostAddress::LocalHost, quint16(m_baseUrl.port()));
    }
}

QList<FakeHttpService::Request> FakeHttpService::requests(const QString &path) const {
    QList<Request> out;
    for (const Request &r : m_requests) {
        if (r.path == path)
            out.append(r);
    }
    return out;
}

bool FakeHttpService::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) {
    // Returning true marks the request handled, so no handler answers it.
    if (m_gone) {
        socket->abort();
        return true;
    }
    const QString path = request.url().path();
    // Recorded before the reply is chosen, so dropped requests and 404s count too.
    m_requests.append({path, request.url().query(QUrl::FullyEncoded)});
    const Reply scripted = reply(path);

    if (scripted.drop) {
        socket->abort();
        return true;
    }
    // On the heap so a delayed reply can still write after this call returns.
    auto responder = std::make_unique<QHttpServerResponder>(makeResponder(request, socket));
    if (scripted.delay.count() <= 0) {
        write(*responder, scripted);
        return true;
    }
    QHttpServerResponder *raw = responder.get();
    // m_delayed owns the responder until the timer fires.
    m_delayed.push_back(std::move(responder));
    // Detects a socket deleted during the delay; the write is then skipped, but the responder is
    // still released.
    QPointer<QTcpSocket> alive(socket);
    QTimer::singleShot(scripted.delay, this, [this, raw, alive, scripted] {
        if (alive)
            write(*raw, scripted);
        std::erase_if(m_delayed, [raw](const auto &p) { return p.get() == raw; });
    });
    return true;
}

void FakeHttpService::write(QHttpServerResponder &responder, const Reply &reply) {
    const auto status = static_cast<QHttpServerResponder::StatusCode>(reply.status);
    // Without extra headers, one call writes the status, content type and body; with them, each
    // header is written by hand, including Content-Length.
    if (reply.headers.isEmpty()) {
        responder.write(reply.body, reply.contentType, status);
        return;
    }
    responder.writeStatusLine(status);
    responder.writeHeader("Content-Type", reply.contentType);
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    for (const auto &[name, value] : reply.headers)
        responder.writeHeader(name, value);
    responder.writeBody(reply.body);
}

void FakeHttpService::missingHandler(const QHttpServerRequest &, QTcpSocket *socket) {
    socket->abort();
}

FakeMarketService::FakeMarketService(QObject *parent)
    : FakeHttpService(parent) {
    // Defaults: the probe answers, and markets is an empty array.
    setProbeOnline(true);
    setMarkets("[]");
}

QByteArray FakeMarketService::marketsFor(const QStringList &ids) {
    QJsonArray array;
    for (const QString &id : ids) {
        // E.g. "bitcoin" gives symbol "bit", name "bitcoin" and price 1.5.
        array.append(QJsonObject{{QStringLiteral("id"), id},
                                 {QStringLiteral("symbol"), id.left(3)},
                                 {QStringLiteral("name"), id},
                                 {QStringLiteral("current_price"), 1.5}});
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

void FakeMarketService::setProbeOnline(bool online) {
    setReply(probePath, online ? 200 : 503, online ? QByteArray(probeBody) : QByteArray("down"));
}

void FakeMarketService::setMarkets(const QByteArray &body, int status) {
    setReply(marketsPath, status, body);
}

DataCenter::Services FakeMarketService::dataCenterServices(QNetworkAccessManager *network) const {
    DataCenter::Services services;
    services.network = network;
    services.marketDataUrl = baseUrl();
    // The live feeds and rates do nothing here.
    services.touchLiveFeed = [] {};
    services.fetchFallbackTickers = [] {};
    services.fetchRates = [](RatesCompletion) {};
    // The debouncer's own test checks the waiting; here it only has to come after the typing.
    services.searchDelay = std::chrono::milliseconds(20);
    // A poll's answer would land between a test's steps whenever the machine is slow: only a test
    // of the polling turns the timer on.
    services.pollOnTimer = false;
    return services;
}
