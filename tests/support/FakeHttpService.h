#pragma once

#include "market/DataCenter.h"

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <memory>
#include <vector>

class QHttpServerResponder;
class QTcpSocket;

// A scripted HTTP service on loopback. Each path answers a scripted status and body, optionally
// after a delay, or drops the connection; every request is recorded (path and raw query) so a
// test can assert what the program sent. Unknown paths answer 404.
class FakeHttpService : public QAbstractHttpServer {
    Q_OBJECT

public:
    struct Reply {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        std::chrono::milliseconds delay{0};
        bool drop = false; // close the connection without an answer
        QList<std::pair<QByteArray, QByteArray>> headers{}; // further response headers
    };

    struct Request {
        QString path;
        QString rawQuery;
    };

    explicit FakeHttpService(QObject *parent = nullptr);
    ~FakeHttpService() override;

    // Listens on 127.0.0.1 on a free port; the base address is then e.g. http://127.0.0.1:4711.
    bool start();
    QUrl baseUrl() const { return m_baseUrl; }
    // Gone: connections to the port are refused and requests on open ones dropped. Back: the
    // same port answers again.
    void setGone(bool gone);

    void setReply(const QString &path, const Reply &reply) { m_replies.insert(path, reply); }
    void setReply(const QString &path, int status, const QByteArray &body) {
        m_replies.insert(path, Reply{status, body});
    }
    Reply reply(const QString &path) const { return m_replies.value(path, Reply{404, {}}); }

    const QList<Request> &requests() const { return m_requests; }
    QList<Request> requests(const QString &path) const;
    int requestCount(const QString &path) const { return int(requests(path).size()); }
    void clearRequests() { m_requests.clear(); }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    static void write(QHttpServerResponder &responder, const Reply &reply);

    QHash<QString, Reply> m_replies;
    QList<Request> m_requests;
    QUrl m_baseUrl;
    bool m_gone = false;
    std::vector<std::unique_ptr<QHttpServerResponder>> m_delayed;
};

// The market-data service: the probe path answers the probe text; the other paths are scripted.
class FakeMarketService final : public FakeHttpService {
    Q_OBJECT

public:
    static constexpr const char *probeBody = R"({"gecko_says":"(V3) To the Moon!"})";
    static inline const QString probePath = QStringLiteral("/api/v3/ping");
    static inline const QString marketsPath = QStringLiteral("/api/v3/coins/markets");

    explicit FakeMarketService(QObject *parent = nullptr);

    // A markets answer with a short record for each id (symbol: its first three letters, name: the
    // id, a price), in the order given.
    static QByteArray marketsFor(const QStringList &ids);

    void setProbeOnline(bool online);
    void setMarkets(const QByteArray &body, int status = 200);
    // Services for a data center on this fake, with the live feeds, rates and the poll timer left
    // out.
    DataCenter::Services dataCenterServices(QNetworkAccessManager *network) const;

    int marketsRequestCount() const { return requestCount(marketsPath); }
};
