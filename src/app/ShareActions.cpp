/*
 * Builds the promotion links from the product's web address and hands them to the opener, or puts
 * that address on the clipboard with an optional notification. Each share link is a fixed URL
 * whose query withQuery builds.
 */
#include "app/ShareActions.h"

#include "app/ProductLinks.h"
#include "platform/UrlOpener.h"
#include "platform/dbus/DesktopNotifications.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrlQuery>

#include <memory>

namespace {

// Replaces any query the URL had; QUrlQuery encodes each key and value, so the spaces and newlines
// of the mail body survive.
QUrl withQuery(QUrl url, const QList<std::pair<QString, QString>> &items) {
    QUrlQuery query;
    for (const auto &[key, value] : items)
        query.addQueryItem(key, value);
    url.setQuery(query);
    return url;
}

} // namespace

ShareActions::ShareActions(UrlOpener *opener, DesktopNotifications *notifications)
    : m_opener(opener)
    , m_notifications(notifications) {}

void ShareActions::copyShareLink() {
    const QString address = ProductLinks::webAddress().toString();
    // Plain text only: whatever the clipboard held before is gone.
    auto data = std::make_unique<QMimeData>();
    data->setText(address);
    // setMimeData gives the clipboard ownership, hence the release.
    QGuiApplication::clipboard()->setMimeData(data.release());
    // Without a notifier the copy still happens, silently.
    if (m_notifications) {
        m_notifications->notify(QObject::tr("Link Copied"),
                                address +
                                    QObject::tr(" copied in pasteboard! Thanks for sharing! 🤟"));
    }
}

void ShareActions::rateApp() {
    open(ProductLinks::reviewPage());
}

QUrl ShareActions::emailLink() {
    // A mailto URL with no recipient: only the subject and body are filled, for the mail program
    // to complete.
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    return withQuery(
        url, {{QStringLiteral("subject"), QStringLiteral("The best crypto app I'm using.")},
              {QStringLiteral("body"),
               QStringLiteral("Hi there, \n\nI'm using this app to track my favorite cryptos, "
                              "share with you: ") +
                   ProductLinks::webAddress().toString()}});
}

QUrl ShareActions::twitterLink() {
    return withQuery(QUrl(QStringLiteral("https://twitter.com/intent/tweet")),
                     {{QStringLiteral("url"), ProductLinks::webAddress().toString()},
                      {QStringLiteral("text"),
                       QStringLiteral("Track your favorite cryptos on your desktop panel")}});
}

QUrl ShareActions::facebookLink() {
    return withQuery(QUrl(QStringLiteral("https://www.facebook.com/sharer/sharer.php")),
                     {{QStringLiteral("u"), ProductLinks::webAddress().toString()}});
}

void ShareActions::shareViaEmail() {
    open(emailLink());
}

void ShareActions::shareOnTwitter() {
    open(twitterLink());
}

void ShareActions::shareOnFacebook() {
    open(facebookLink());
}

void ShareActions::open(const QUrl &url) {
    // An invalid URL or a missing opener is dropped without any report.
    if (url.isValid() && m_opener)
        m_opener->open(url);
}
