#pragma once

#include <QJsonObject>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class DefaultsStore;
class KeyValueFile;

// Mirrors the settings between the standard store and the synced key-value file: every local
// change copies all local keys that begin with the prefix to the file, and every change of the
// file made elsewhere copies all its keys with the prefix into the local store. Neither side
// removes keys. Values keep their types (truth values, integers, numbers, texts, lists of texts);
// a value the other side cannot hold, or of another type than the local store registers for the
// key, is skipped with a log line. A value never goes back to an older one: a change from
// elsewhere that is already in the file is taken in before a local change is copied out.
class CloudUserDefaults final : public QObject {
    Q_OBJECT

public:
    // Posted after each copy from the file, with the file's whole content.
    static inline const QString cloudSyncNotification = QStringLiteral("CloudSyncNotification");
    // Secrets stay on this machine: never written to a file that may sit in a synced folder.
    static inline const QStringList localOnlyKeys{QStringLiteral("usage_reporting_secret")};

    // On the standard store and the synced settings file.
    explicit CloudUserDefaults(QObject *parent = nullptr);
    // On the given stores, which must outlive the mirror.
    CloudUserDefaults(DefaultsStore *local, KeyValueFile *cloud, QObject *parent = nullptr);
    ~CloudUserDefaults() override;

    // Stores the prefix and starts listening to both sides.
    void start(const QString &prefix);
    std::optional<QString> prefix() const { return m_prefix; }

    // Copies the file's keys into the local store.
    void notificationFromCloud();
    // Copies the local keys to the file.
    void notifyCloud();

Q_SIGNALS:
    void notificationPosted(const QString &name, const QJsonObject &object);

private:
    void observeLocal();
    bool matches(const QString &key) const;
    // Copies the file's keys in, except those changed here since the last copy out.
    void copyFromCloud(const QSet<QString> &newerHere);

    DefaultsStore *m_local;
    KeyValueFile *m_cloud;
    std::unique_ptr<KeyValueFile> m_ownCloud;
    std::optional<QString> m_prefix;
    QMetaObject::Connection m_localObserver;
    QSet<QString> m_reportedKeys;
    QSet<QString> m_localChanges;
};
