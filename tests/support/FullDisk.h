#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <sys/resource.h>

// A folder whose writes can be made to fail the way they fail on a full disk, in one of two ways:
//   - Tmpfs: a small tmpfs mounted on the folder in a mount namespace of this process alone
//     (nothing outside the test sees it), filled to the last page; needs root;
//   - FileSizeLimit: the process's file size limit lowered to a few bytes, so that a write
//     fails part-way with EFBIG; works for any user.
class FullDisk final {
public:
    enum class Kind { Tmpfs, FileSizeLimit };

    explicit FullDisk(Kind kind);
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    // Whether the folder is there; else why() says why not (for a skip message).
    bool isReady() const { return m_why.isEmpty(); }
    QString why() const { return m_why; }
    QString path() const { return m_path; }

    // From now on, writes fail.
    void fill();
    // Writes succeed again.
    void free();

private:
    Kind m_kind;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    QString m_why;
    bool m_full = false;
    rlimit m_saved{};
};
