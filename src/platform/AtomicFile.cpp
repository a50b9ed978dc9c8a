/*
 * Replaces a file's contents at once: the bytes go to a new temporary file beside the target, are
 * synced, and the temporary is then renamed over the target, so a reader sees either the old
 * contents or the new ones. Links are followed first, so the link stays in place and its target is
 * replaced. removeLeftovers deletes temporaries a failed write left behind, and only names of the
 * exact shape the writer makes.
 */
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString temporaryMark = QStringLiteral(".quillmore-write-");
constexpr int temporaryDigits = 8;

// The file a write lands in: a link is followed to what it names, so a file linked into a synced
// folder stays a link.
QString finalPath(const QString &path) {
    QFileInfo info(path);
    // The 40-hop limit ends a loop of links.
    for (int hops = 0; hops < 40 && info.isSymLink(); ++hops)
        info = QFileInfo(info.symLinkTarget());
    return info.absoluteFilePath();
}

QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

// Loops over short writes and retries after EINTR; a write of zero bytes is reported as a full
// disk.
bool writeAll(int fd, const QByteArray &bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace

AtomicFile::Result AtomicFile::write(const QString &path, const QByteArray &bytes) {
    const QString target = finalPath(path);
    const QByteArray targetName = QFile::encodeName(target);

    QByteArray temporary;
    int fd = -1;
    // Up to 100 random names; O_EXCL never opens a name that already exists, and any error other
    // than EEXIST stops at once. Example: a suffix of 0x1a2b is padded to 00001a2b.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = QFile::encodeName(target + temporaryMark +
                                      QString::number(QRandomGenerator::global()->generate(), 16)
                                          .rightJustified(temporaryDigits, QLatin1Char('0')));
        // The mode the umask leaves, as for any new file; an existing file's mode is kept below.
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return {false, systemError(errno)};
    }
    if (fd < 0)
        return {false, systemError(EEXIST)};

    struct stat existing {};
    // The mode of the file being replaced, setuid bits included, goes to the temporary; without
    // this the umask would set the mode.
    if (::stat(targetName.constData(), &existing) == 0)
        ::fchmod(fd, existing.st_mode & 07777);

    // A full disk may show only at the sync, so its result counts as much as the write's.
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    // errno is saved before close can overwrite it.
    int error = ok ? 0 : errno;
    // A close error counts only when nothing failed before it.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temporary.constData(), targetName.constData()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.constData());
        return {false, systemError(error)};
    }
    return {true, QString()};
}

void AtomicFile::removeLeftovers(const QString &path) {
    const QFileInfo target(finalPath(path));
    // The escaped, anchored pattern matches only the target's name, the mark and exactly eight
    // lowercase hex digits, which is what QString::number gives in base 16.
    const QRegularExpression ours(QStringLiteral("^%1%2[0-9a-f]{%3}$")
                                      .arg(QRegularExpression::escape(target.fileName()),
                                           QRegularExpression::escape(temporaryMark),
                                           QString::number(temporaryDigits)));
    const QDir directory = target.absoluteDir();
    // The wildcard narrows the listing and Hidden includes names that begin with a dot; the
    // pattern then makes the final choice.
    const QStringList candidates = directory.entryList(
        {target.fileName() + temporaryMark + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    for (const QString &name : candidates) {
        if (ours.match(name).hasMatch())
            QFile::remove(directory.filePath(name));
    }
}
