#include "platform/UrlOpener.h"

#include "platform/Log.h"

namespace {

// Stands in while no desktop opener is installed, e.g. when the core runs without a window.
class LoggingUrlOpener final : public UrlOpener {
public:
    void open(const QUrl &url) override {
        Log::plain(QStringLiteral("No desktop to open ") + url.toString(QUrl::FullyEncoded));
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
    installed() = opener;
    return previous;
}

bool UrlOpener::isOpenableLink(const QUrl &url) {
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}
