#pragma once

#include <QUrl>

class DesktopNotifications;
class UrlOpener;

// The actions that promote the product: copy its address, open its review page, share it by
// mail, tweet or sharer page. Links go to the given opener; nothing is reported.
class ShareActions final {
public:
    ShareActions(UrlOpener *opener, DesktopNotifications *notifications);

    // Puts the product's address on the clipboard and shows the "Link Copied" notification.
    void copyShareLink();
    void rateApp();
    void shareViaEmail();
    void shareOnTwitter();
    void shareOnFacebook();

    // The links the actions open.
    static QUrl emailLink();
    static QUrl twitterLink();
    static QUrl facebookLink();

private:
    void open(const QUrl &url);

    UrlOpener *m_opener;
    DesktopNotifications *m_notifications;
};
