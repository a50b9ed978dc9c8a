#pragma once

#include "platform/Clock.h"

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>

// A key-value store kept as one JSON object in a file that a user may keep in a synced folder,
// so that another process (a sync client) may replace it at any time. Writes are atomic: the
// file is always either the old or the new whole object, also on a full disk. A change made by
// another process raises changedExternally(), at most once per second however often the file
// changes; our own writes do not. A file that does not parse as an object, or that is over the
// limits of a synced key-value store (1 MB, 1,024 keys), is never read nor overwritten: it is
// reported once and left alone until it is usable again.
class KeyValueFile final : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 maximumBytes = qint64(1024) * 1024;
    static constexpr qsizetype maximumKeys = 1024;
    static constexpr std::chrono::milliseconds externalChangePace{1000};

    // The clock paces the change notices; it must outlive the file.
    explicit KeyValueFile(QString path, QObject *parent = nullptr,
                          const Clock *clock = Clock::system());
    ~KeyValueFile() override;

    // The synced settings file, $XDG_DATA_HOME/Quillmore/cloud-settings.json.
    static QString cloudSettingsPath();

    QString path() const { return m_path; }
    // Every key and value, as last read or written.
    QJsonObject values() const { return m_values; }
    // Whether the file on disk is usable (a missing file is).
    bool isReadable() const { return m_refusal == Refusal::None; }

    // Reads the file now, whatever the pace, and gives true when it holds a change from
    // elsewhere that changedExternally() has not announced yet; that change then counts as
    // announced. values() holds it.
    bool takeExternalChange();

    // Sets the given keys, keeping every other key, and writes the file when anything changed.
    // Gives false when nothing could be written (the file is not usable, the result would be over
    // the limits, or the write failed; a failed write is tried again at the next call).
    bool setValues(const QJsonObject &changes);

Q_SIGNALS:
    // The file was changed by another process and is usable; values() holds the new content.
    void changedExternally();

private:
    enum class Reading { Unchanged, Changed, Unusable };
    enum class Refusal { None, NotAnObject, OverLimits };

    // Reads the file; takes its content when it is not what we last read or wrote.
    Reading readFile();
    void refuse(Refusal refusal);
    void onWatcherNotice();
    // Announces a change from elsewhere once the pace allows it.
    void schedulePending();
    void raisePending();
    // Watches the file again: an atomic replace puts a new file in place of the watched one.
    void arm();

    QString m_path;
    const Clock *m_clock;
    QJsonObject m_values;
    QByteArray m_lastBytes;
    Refusal m_refusal = Refusal::None;
    bool m_unannounced = false;
    bool m_noticePending = false;
    bool m_writeOwed = false;
    std::optional<Clock::TimePoint> m_lastRaised;
    QTimer m_pace;
    QFileSystemWatcher m_watcher;
};
