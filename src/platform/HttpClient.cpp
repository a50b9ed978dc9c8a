/*
 * Sends GET requests with an encoded query through the network manager and hands each answer to a
 * completion callback, refusing bodies above the size limit and any status outside 200 to 299. A
 * 429 answer sets a hold-back time from its Retry-After header, read as delay seconds or an HTTP
 * date. get() checks that time before sending and fails at once while it lasts. A 429 is only
 * noted once setTooManyRequestsBackoff has set a clock.
 */
#include "platform/HttpClient.h"

#include "platform/Log.h"

#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>

namespace {

constexpr int tooManyRequests = 429;

// An HTTP date in any of its three forms (IMF fixdate, RFC 850, asctime), always GMT. The day
// name is passed over: the date alone says when.
QDateTime parseHttpDate(const QByteArray &text) {
    // simplified() collapses runs of blanks, so the single-space formats below still match padded
    // input.
    const QString value = QString::fromLatin1(text).simplified();
    const QLocale c = QLocale::c();
    // The IMF and RFC 850 forms put ", " after the day name; the asctime form has no comma, so it
    // takes the other branch.
    const qsizetype comma = value.indexOf(QLatin1String(", "));
    QDateTime date;
    if (comma > 0) {
        const QString rest = value.mid(comma + 2);
        date = c.toDateTime(rest, QStringLiteral("dd MMM yyyy HH:mm:ss 'GMT'"));
        if (!date.isValid()) {
            date = c.toDateTime(rest, QStringLiteral("dd-MMM-yy HH:mm:ss 'GMT'"));
            // A two-digit year reads as 19xx, but the service means a date near now.
            if (date.isValid() && date.date().year() < 1970)
                date = date.addYears(100);
        }
    } else if (const qsizetype blank = value.indexOf(QLatin1Char(' ')); blank > 0) {
        // Skips the day name; the blank padding before a one-digit day is already collapsed, so
        // "d" reads it.
        date = c.toDateTime(value.mid(blank + 1), QStringLiteral("MMM d HH:mm:ss yyyy"));
    }
    // toDateTime reads the fields as local time, so they are rebuilt unchanged as UTC.
    return date.isValid() ? QDateTime(date.date(), date.time(), Qt::UTC) : QDateTime();
}

} // namespace

HttpClient::HttpClient(QNetworkAccessManager *network, QObject *parent)
    : QObject(parent)
    , m_network(network) {}

void HttpClient::setTooManyRequestsBackoff(const Clock *clock,
                                           std::function<QDateTime()> wallClock) {
    // A null clock falls back to the system clock, so the backoff is still switched on.
    m_backoffClock = clock ? clock : Clock::system();
    m_wallClock = std::move(wallClock);
}

std::chrono::seconds HttpClient::retryAfter(const QByteArray &header, const QDateTime &now) {
    const QByteArray value = header.trimmed();
    // Kept when the header is empty, or is neither all digits nor a readable date.
    std::chrono::seconds wait = defaultRetryAfter;
    bool digits = !value.isEmpty();
    for (const char c : value)
        digits = digits && c >= '0' && c <= '9';
    if (digits) {
        // Any run of digits is a delay, however long: it only has to reach the cap.
        bool ok = false;
        // With more than nine digits the text is not parsed and ok stays false, so the wait
        // becomes the cap: "99999999999" gives 600 s, "120" gives 120 s.
        const qulonglong seconds = value.size() > 9 ? 0 : value.toULongLong(&ok);
        wait = ok ? std::chrono::seconds(qint64(seconds)) : maximumRetryAfter;
    } else if (const QDateTime date = parseHttpDate(value); date.isValid()) {
        // A date already past gives 0 rather than a negative wait.
        wait = std::chrono::seconds(std::max<qint64>(0, now.secsTo(date)));
    }
    // A delay of "900" comes out as 600 s.
    return std::min(wait, maximumRetryAfter);
}

void HttpClient::noteTooManyRequests(const QUrl &url, const QByteArray &retryAfterHeader) {
    // The wait is timed on the clock; the wall clock only serves to subtract from a header date.
    const Clock::TimePoint now = m_backoffClock->now();
    const QDateTime nowDate = m_wallClock ? m_wallClock() : QDateTime::currentDateTimeUtc();
    const std::chrono::seconds wait = retryAfter(retryAfterHeader, nowDate);
    // Replaces any earlier hold-back rather than extending it.
    m_heldBackUntil = now + wait;
    Log::plain(QStringLiteral("Too many requests to %1: no request for %2 seconds")
                   .arg(url.host())
                   .arg(wait.count()));
}

QString HttpClient::encodeQuery(const QueryParameters &parameters) {
    // A stable sort keeps duplicate keys in their given order; {("b", 2), ("a", true)} gives
    // "a=1&b=2".
    QueryParameters sorted = parameters;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QString query;
    for (const auto &[key, value] : sorted) {
        QString text;
        // Booleans are tested first, since QVariant's own text for them is "true" or "false".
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
        // Parameters are appended to any query already in the URL, not put in its place.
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
    // The query holds the user's coins: it never goes to another host or port by a redirect.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    // While held back or without a network manager, nothing is sent and the failure is reported
    // instead.
    if (!m_network || (m_heldBackUntil && m_backoffClock->now() < *m_heldBackUntil)) {
        HttpResponse response;
        response.error = m_network ? QStringLiteral("Request held back: the service asked for "
                                                    "fewer requests")
                                   : QStringLiteral("No network access");
        // Queued, so the completion never runs before get() has returned.
        QMetaObject::invokeMethod(
            this, [completion = std::move(completion), response] { completion(response); },
            Qt::QueuedConnection);
        return;
    }
    // The hold-back has passed, so later calls skip the clock check.
    m_heldBackUntil.reset();
    QNetworkReply *reply = m_network->get(request);
    // Shared by both handlers, so finished can tell a size abort from other errors.
    auto tooLarge = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::downloadProgress, reply,
            [reply, tooLarge](qint64 received, qint64) {
                if (received > maximumBodySize && !*tooLarge) {
                    *tooLarge = true;
                    // The abort still ends in finished, which reports the size error.
                    reply->abort();
                }
            });
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, tooLarge, completion = std::move(completion)] {
                // Deferred, because the reply is still emitting its signal.
                reply->deleteLater();
                HttpResponse response;
                response.status =
                    reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                // A 429 is noted before the response is built, and still reported as an
                // unacceptable status.
                if (response.status == tooManyRequests && m_backoffClock)
                    noteTooManyRequests(reply->url(), reply->rawHeader("Retry-After"));
                if (*tooLarge) {
                    response.error =
                        QStringLiteral("Response body larger than %1 bytes").arg(maximumBodySize);
                } else if (response.status < 200 || response.status > 299) {
                    // Status 0 means no HTTP answer arrived at all, so the request counts as
                    // unreachable.
                    response.unreachable = response.status == 0;
                    response.error =
                        response.status == 0
                            ? reply->errorString()
                            : QStringLiteral("Response status code was unacceptable: %1.")
                                  .arg(response.status);
                } else if (reply->error() != QNetworkReply::NoError) {
                    // A 2xx status with a network error, such as a body cut off partway, is still
                    // a failure.
                    response.error = reply->errorString();
                } else {
                    response.body = reply->readAll();
                }
                completion(response);
            });
}
