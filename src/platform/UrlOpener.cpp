/*
 * Holds the process-wide link opener as a function-local pointer and falls back to an opener that
 * only logs. It also decides which links from service data may be opened, and trims mail links
 * before they are opened.
 */
#include "platform/UrlOpener.h"

#include "platform/Log.h"

#include <QUrlQuery>

namespace {

// Stands in while no desktop opener is installed, e.g. when the core runs without a window.
class LoggingUrlOpener final : public UrlOpener {
public:
    void open(const QUrl &url) override {
        Log::plain(QStringLiteral("No desktop to open ") +
                   Log::excerpt(url.toString(QUrl::FullyEncoded)));
    }
};

LoggingUrlOpener &standIn() {
    static LoggingUrlOpener opener;
    return opener;
}

UrlOpener *&installed() {
    static UrlOpener *opener = nullptr;
    return opener;
}

} // namespace

UrlOpener *UrlOpener::shared() {
    UrlOpener *opener = installed();
    return opener ? opener : &standIn();
}

UrlOpener *UrlOpener::setShared(UrlOpener *opener) {
    UrlOpener *previous = installed();
    // The old pointer is returned and never deleted, so the caller can put it back later.
    installed() = opener;
    return previous;
}

std::optional<QUrl> UrlOpener::outsideLink(const QUrl &url) {
    if (!isOpenableLink(url))
        return std::nullopt;
    if (url.scheme().toLower() != QLatin1String("mailto"))
        return url;
    // Fields such as attach= would hand local files to the mail program.
    QUrlQuery kept;
    const QUrlQuery query(url);
    for (const auto &[key, value] : query.queryItems(QUrl::FullyEncoded)) {
        const QString field = key.toLower();
        if (field == QLatin1String("subject") || field == QLatin1String("body"))
            kept.addQueryItem(key, value);
    }
    QUrl mail = url;
    mail.setFragment(QString());
    // With no field kept, the query is removed entirely, so no bare "?" remains.
    if (kept.isEmpty())
        mail.setQuery(QString());
    else
        mail.setQuery(kept.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return mail;
}

bool UrlOpener::isOpenableLink(const QUrl &url) {
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    // A mail link needs an address in its path, while http and https need a host, so "http:foo" is
    // refused.
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}
