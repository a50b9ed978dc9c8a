/*
 * Opens links through the desktop's handler, logging a shortened address when it refuses.
 */
#include "platform/desktop/DesktopUrlOpener.h"

#include "platform/Log.h"

#include <QDesktopServices>

void DesktopUrlOpener::open(const QUrl &url) {
    if (!QDesktopServices::openUrl(url))
        Log::plain(QStringLiteral("Could not open ") + Log::excerpt(url.toDisplayString()));
}
