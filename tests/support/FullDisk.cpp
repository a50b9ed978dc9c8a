/*
 * Simulates a full disk in one of two ways. One lowers the process's file-size limit to 8 bytes.
 * The other mounts a 256 KiB tmpfs over a temporary folder and fills it with a filler file. fill
 * and free switch between full and not full, and the destructor frees and unmounts.
 */
#include "FullDisk.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const QString fillerName = QStringLiteral(".filler");

// One mount namespace for the whole test process, entered once.
QString enterPrivateMounts() {
    // Runs once per process; a failure reason is cached and given to every later tmpfs FullDisk.
    static const QString why = [] {
        if (::geteuid() != 0)
            return QStringLiteral("mounting a small file system needs root");
        if (::unshare(CLONE_NEWNS) != 0)
            return QStringLiteral("no mount namespace of our own (%1)")
                .arg(QString::fromLocal8Bit(strerror(errno)));
        // Makes mounts private recursively, so that a later tmpfs mount stays inside this
        // process's namespace.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return QStringLiteral("mounts cannot be made private (%1)")
                .arg(QString::fromLocal8Bit(strerror(errno)));
        return QString();
    }();
    return why;
}

} // namespace

FullDisk::FullDisk(Kind kind)
    : m_kind(kind)
    , m_dir(std::make_unique<QTemporaryDir>()) {
    if (!m_dir->isValid()) {
        m_why = QStringLiteral("no temporary folder");
        return;
    }
    m_path = m_dir->path();
    if (kind == Kind::FileSizeLimit) {
        // Over the limit, a write fails with EFBIG instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        return;
    }
    m_why = enterPrivateMounts();
    if (!m_why.isEmpty())
        return;
    // The tmpfs covers the temporary folder, so files the test writes there share 256 KiB.
    if (::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", 0, "size=256k") != 0)
        m_why =
            QStringLiteral("tmpfs not mounted (%1)").arg(QString::fromLocal8Bit(strerror(errno)));
}

FullDisk::~FullDisk() {
    free();
    // Unmounts only a tmpfs this object mounted; MNT_DETACH lets the unmount happen even while
    // files are open.
    if (m_kind == Kind::Tmpfs && isReady())
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
}

void FullDisk::fill() {
    // A second fill, or a fill when setup failed, does nothing.
    if (m_full || !isReady())
        return;
    m_full = true;
    if (m_kind == Kind::FileSizeLimit) {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        // An 8-byte soft limit that keeps the hard limit, so free can restore the saved limit.
        const rlimit limit{8, m_saved.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return;
    }
    QFile filler(QDir(m_path).filePath(fillerName));
    if (!filler.open(QIODevice::WriteOnly))
        return;
    const QByteArray block(4096, 'x');
    // Unbuffered, so that the first failing write ends the loop.
    while (::write(filler.handle(), block.constData(), size_t(block.size())) > 0) {
    }
}

void FullDisk::free() {
    if (!m_full)
        return;
    m_full = false;
    if (m_kind == Kind::FileSizeLimit) {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        return;
    }
    // Deleting the filler gives the tmpfs its space back.
    QFile::remove(QDir(m_path).filePath(fillerName));
}
