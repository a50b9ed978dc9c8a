#pragma once

#include <QUrl>

#include <optional>

/**
 * Opens a link in the user's default application (browser or mail program).
 *
 * The core only knows this interface. The desktop side installs the real opener with
 * setShared(); until then a stand-in writes the link to the debug log. Tests install recorders.
 */
class UrlOpener {
public:
    virtual ~UrlOpener() = default;

    /// Opens the link; the answer of the desktop is not reported.
    virtual void open(const QUrl &url) = 0;

    /// The process-wide opener: the installed one, else the logging stand-in.
    static UrlOpener *shared();
    /// Installs the process-wide opener (not owned; null restores the stand-in) and returns the
    /// previous one.
    static UrlOpener *setShared(UrlOpener *opener);

    /// Whether a link that came from service data may be opened: a valid absolute http, https
    /// or mailto address.
    static bool isOpenableLink(const QUrl &url);
    /// A link that came from service data as it may be opened, or nothing when it may not be: a
    /// mail address keeps only its subject and body (no attachment, no further recipients).
    static std::optional<QUrl> outsideLink(const QUrl &url);
};
