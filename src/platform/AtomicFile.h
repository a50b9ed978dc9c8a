#pragma once

#include <QByteArray>
#include <QString>

// Replaces a whole file so that it is always either the old or the new content, also on a full
// disk: the bytes go to a temporary file of our own naming beside it, are written out and synced
// to disk, and only a temporary file that holds all of them is renamed over the old one. A path
// that is a symbolic link is written through the link.
class AtomicFile final {
public:
    struct Result {
        bool ok = false;
        // Why the write failed (the system's text), empty on success.
        QString error;
    };

    static Result write(const QString &path, const QByteArray &bytes);
    // Removes the temporary files a write of this path left behind when the process was killed
    // during it.
    static void removeLeftovers(const QString &path);
};
