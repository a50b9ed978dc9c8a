#pragma once

#include "platform/SettingsFile.h"

#include <QDateTime>
#include <QHash>
#include <QMetaType>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// A user-defaults store: typed values (bool, 64-bit integer, text, list of texts) kept in a file
// under the user's configuration folder, with a registration domain of defaults held in memory.
// The standard store and each named suite have one file and one instance each. Every write
// replaces the file atomically; lines it cannot decode stay in the file as they are (each logged
// once), and a change another process made to the file is read before a write. A write that
// fails (a full disk) leaves the old file whole, keeps the values in memory and is logged once;
// the next change writes them all again. A file over maximumFileSize is not read: it is set aside
// whole under a new name beside it (logged, never deleted) and the store starts from the
// defaults with a fresh file.
class DefaultsStore final : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 maximumFileSize = qint64(1024) * 1024;

    // A store on the given file. Most code uses standard() or suite().
    explicit DefaultsStore(QString filePath, QObject *parent = nullptr);
    ~DefaultsStore() override;

    static DefaultsStore *standard();
    static DefaultsStore *suite(const QString &name);
    // The folder that holds the store files: $XDG_CONFIG_HOME/Quillmore.
    static QString directory();

    QString filePath() const;

    // The stored value, else the registered default, else an invalid variant.
    QVariant value(const QString &key) const;
    // The stored value only.
    QVariant storedValue(const QString &key) const;
    bool contains(const QString &key) const;
    QStringList keys() const;
    QVariantMap storedValues() const;

    void setValue(const QString &key, const QVariant &value);
    // Several values in one write. A key set to the value it already holds is no change: it is
    // not written, and announced only when what reads see changes (a registered default stored
    // as such is not announced).
    void setValues(const QVariantMap &values);
    void remove(const QString &key);
    // Removes every stored value and the file (a suite removed as a whole).
    void clear();

    // Defaults seen while nothing is stored; never written to the file.
    void registerDefaults(const QVariantMap &defaults);
    QVariant registeredDefault(const QString &key) const;
    QVariantMap registeredDefaults() const { return m_registered; }
    // The one type a key holds: registered here, else that of its registered default.
    void registerType(const QString &key, QMetaType::Type type);
    std::optional<QMetaType::Type> registeredType(const QString &key) const;

Q_SIGNALS:
    // After every write or removal of a key, also when the value is equal to the old one.
    void changed(const QString &key);

private:
    // Reads the file again when it changed on disk since it was last read or written.
    void reloadIfChanged();
    void load();
    // Moves a file too big to read out of the way.
    void setAside();
    void save();

    QString m_filePath;
    SettingsFile m_file;
    QDateTime m_seenModified;
    qint64 m_seenSize = -1;
    QSet<QByteArray> m_reported;
    QVariantMap m_registered;
    QHash<QString, QMetaType::Type> m_registeredTypes;
    bool m_writeOwed = false;
    bool m_setAsideFailed = false;
};
