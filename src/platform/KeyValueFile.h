#pragma once

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QJsonObject>
#include <QObject>
#include <QString>

// A key-value store kept as one JSON object in a file that a user may keep in a synced folder,
// so that another process (a sync client) may replace it at any time. Writes are atomic: the
// file is always either the old or the new whole object. A change made by another process
// raises changedExternally(); our own writes do not. A file that does not parse as an object is
// never overwritten: it is reported once and left alone until it parses again.
class KeyValueFile final : public QObject {
    Q_OBJECT

public:
    explicit KeyValueFile(QString path, QObject *parent = nullptr);
    ~KeyValueFile() override;

    // The synced settings file, $XDG_DATA_HOME/Quillmore/cloud-settings.json.
    static QString cloudSettingsPath();

    QString path() const { return m_path; }
    // Every key and value, as last read or written.
    QJsonObject values() const { return m_values; }
    // Whether the file on disk parses (a missing file does).
    bool isReadable() const { return !m_unreadable; }

    // Sets the given keys, keeping every other key, and writes the file when anything changed.
    // Gives false when nothing could be written (the file does not parse, or the write failed).
    bool setValues(const QJsonObject &changes);

Q_SIGNALS:
    // The file was changed by another process and parses; values() holds the new content.
    void changedExternally();

private:
    enum class Reading { Unchanged, Changed, Unreadable };

    // Reads the file; takes its content when it is not what we last read or wrote.
    Reading readFile();
    void onWatcherNotice();
    // Watches the file again: an atomic replace puts a new file in place of the watched one.
    void arm();

    QString m_path;
    QJsonObject m_values;
    QByteArray m_lastBytes;
    bool m_unreadable = false;
    QFileSystemWatcher m_watcher;
};
