#pragma once

#include "platform/Clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QNetworkAccessManager>

// One answer of the HTTP client: the body on success, an error text on failure.
struct HttpResponse {
    int status = 0;
    std::optional<QByteArray> body; // set on success only
    QString error;                  // set on failure only
    // No answer came from the service: refused, host not found, timed out, TLS failure.
    bool unreachable = false;

    bool ok() const { return body.has_value(); }
};

// Query parameters: a text goes out percent-encoded as a query component, a boolean as 1 or 0,
// a number in decimal. Keys go out in ascending order.
using QueryParameters = std::vector<std::pair<QString, QVariant>>;

// A thin GET client over the shared network manager: validation (status 200 to 299, any content
// type), answers delivered on the main thread, bodies above a size limit refused. Redirects are
// followed within the same scheme, host and port only; any other is a failure.
class HttpClient final : public QObject {
    Q_OBJECT

public:
    using Completion = std::function<void(const HttpResponse &)>;

    static constexpr qint64 maximumBodySize = qint64(32) * 1024 * 1024;

    explicit HttpClient(QNetworkAccessManager *network, QObject *parent = nullptr);

    // The request time-out (60 s unless changed).
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    std::chrono::milliseconds timeout() const { return m_timeout; }

    // After an answer "429 Too Many Requests", sends nothing for the time its Retry-After header
    // asks (60 s when absent or unreadable, at most 10 minutes); requests made meanwhile fail at
    // once. For a client whose requests all go to one rate-limited service.
    // The clock times the wait; the wall clock (the current UTC time when none) reads a date.
    void setTooManyRequestsBackoff(const Clock *clock, std::function<QDateTime()> wallClock = {});
    static constexpr std::chrono::seconds defaultRetryAfter{60};
    static constexpr std::chrono::seconds maximumRetryAfter{600};
    // The wait a Retry-After value asks for: delay seconds or an HTTP date, counted from `now`;
    // the default when absent or unreadable, none for a date already past, capped.
    static std::chrono::seconds retryAfter(const QByteArray &header, const QDateTime &now);
    // The end of the current wait, if any.
    std::optional<Clock::TimePoint> heldBackUntil() const { return m_heldBackUntil; }

    void get(const QUrl &url, const QueryParameters &parameters, Completion completion);
    void get(const QUrl &url, Completion completion) { get(url, {}, std::move(completion)); }

    // The query text for the parameters, as get() sends it.
    static QString encodeQuery(const QueryParameters &parameters);
    // The URL with the query text set verbatim.
    static QUrl withQuery(QUrl url, const QueryParameters &parameters);

private:
    void noteTooManyRequests(const QUrl &url, const QByteArray &retryAfterHeader);

    QPointer<QNetworkAccessManager> m_network;
    std::chrono::milliseconds m_timeout{60000};
    const Clock *m_backoffClock = nullptr;
    std::function<QDateTime()> m_wallClock;
    std::optional<Clock::TimePoint> m_heldBackUntil;
};
