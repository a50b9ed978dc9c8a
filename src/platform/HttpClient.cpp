#include "platform/HttpClient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

HttpClient::HttpClient(QNetworkAccessManager *network, QObject *parent)
    : QObject(parent)
    , m_network(network) {}

QString HttpClient::encodeQuery(const QueryParameters &parameters) {
    QueryParameters sorted = parameters;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QString query;
    for (const auto &[key, value] : sorted) {
        QString text;
        if (value.typeId() == QMetaType::Bool)
            text = value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        else
            text = value.toString();
        if (!query.isEmpty())
            query += QLatin1Char('&');
        // RFC 3986 query component: everything but the unreserved characters, "/" and "?" is
        // escaped, so a comma goes out as %2C.
        query += QString::fromLatin1(QUrl::toPercentEncoding(key, "/?"));
        query += QLatin1Char('=');
        query += QString::fromLatin1(QUrl::toPercentEncoding(text, "/?"));
    }
    return query;
}

QUrl HttpClient::withQuery(QUrl url, const QueryParameters &parameters) {
    if (!parameters.empty()) {
        QString query = url.query(QUrl::FullyEncoded);
        if (!query.isEmpty())
            query += QLatin1Char('&');
        query += encodeQuery(parameters);
        url.setQuery(query, QUrl::StrictMode);
    }
    return url;
}

void HttpClient::get(const QUrl &url, const QueryParameters &parameters, Completion completion) {
    QNetworkRequest request(withQuery(url, parameters));
    request.setTransferTimeout(int(m_timeout.count()));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    if (!m_network) {
        HttpResponse response;
        response.error = QStringLiteral("No network access");
        QMetaObject::invokeMethod(
            this, [completion = std::move(completion), response] { completion(response); },
            Qt::QueuedConnection);
        return;
    }
    QNetworkReply *reply = m_network->get(request);
    auto tooLarge = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::downloadProgress, reply,
            [reply, tooLarge](qint64 received, qint64) {
                if (received > maximumBodySize && !*tooLarge) {
                    *tooLarge = true;
                    reply->abort();
                }
            });
    connect(reply, &QNetworkReply::finished, this,
            [reply, tooLarge, completion = std::move(completion)] {
                reply->deleteLater();
                HttpResponse response;
                response.status =
                    reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                if (*tooLarge) {
                    response.error =
                        QStringLiteral("Response body larger than %1 bytes").arg(maximumBodySize);
                } else if (response.status < 200 || response.status > 299) {
                    response.error =
                        response.status == 0
                            ? reply->errorString()
                            : QStringLiteral("Response status code was unacceptable: %1.")
                                  .arg(response.status);
                } else if (reply->error() != QNetworkReply::NoError) {
                    response.error = reply->errorString();
                } else {
                    response.body = reply->readAll();
                }
                completion(response);
            });
}
