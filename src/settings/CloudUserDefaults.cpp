#include "settings/CloudUserDefaults.h"

#include "platform/DefaultsStore.h"
#include "platform/KeyValueFile.h"
#include "platform/Log.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonValue>
#include <QStringList>
#include <QVariant>

#include <cmath>

namespace {

// A local value as JSON; nothing for a type the file cannot hold.
std::optional<QJsonValue> toJson(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QJsonValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QJsonValue(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QJsonValue(value.toDouble());
    case QMetaType::QString:
        return QJsonValue(value.toString());
    case QMetaType::QStringList:
        return QJsonValue(QJsonArray::fromStringList(value.toStringList()));
    default:
        return std::nullopt;
    }
}

enum class Kind { Boolean, Integer, Number, Text, TextList, Other };

Kind kindOf(int typeId) {
    switch (typeId) {
    case QMetaType::Bool:
        return Kind::Boolean;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return Kind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return Kind::Number;
    case QMetaType::QString:
        return Kind::Text;
    case QMetaType::QStringList:
        return Kind::TextList;
    default:
        return Kind::Other;
    }
}

// A value of the file as the local store holds it; nothing when the store cannot hold it, or
// when the key takes another kind there: the type the store registers for it, else the kind of
// the value it holds (a setting read with a wrong type would fall back to its default).
std::optional<QVariant> toLocal(const QJsonValue &value, std::optional<int> wantedType) {
    std::optional<QVariant> local;
    if (value.isBool()) {
        local = QVariant(value.toBool());
    } else if (value.isDouble()) {
        const double number = value.toDouble();
        // Integers up to 2^53 are exact in JSON numbers.
        if (std::trunc(number) == number && std::fabs(number) <= 9007199254740992.0)
            local = QVariant(qlonglong(number));
        else
            local = QVariant(number);
    } else if (value.isString()) {
        local = QVariant(value.toString());
    } else if (value.isArray()) {
        QStringList list;
        for (const QJsonValue element : value.toArray()) {
            if (!element.isString())
                return std::nullopt;
            list.append(element.toString());
        }
        local = QVariant(list);
    }
    if (!local || !wantedType)
        return local;
    const Kind want = kindOf(*wantedType);
    const Kind have = kindOf(local->typeId());
    if (want == have)
        return local;
    if (want == Kind::Number && have == Kind::Integer)
        return QVariant(local->toDouble());
    return std::nullopt;
}

} // namespace

CloudUserDefaults::CloudUserDefaults(QObject *parent)
    : CloudUserDefaults(DefaultsStore::standard(), nullptr, parent) {}

CloudUserDefaults::CloudUserDefaults(DefaultsStore *local, KeyValueFile *cloud, QObject *parent)
    : QObject(parent)
    , m_local(local)
    , m_cloud(cloud) {
    if (!m_cloud) {
        m_ownCloud = std::make_unique<KeyValueFile>(KeyValueFile::cloudSettingsPath());
        m_cloud = m_ownCloud.get();
    }
}

CloudUserDefaults::~CloudUserDefaults() = default;

void CloudUserDefaults::start(const QString &prefix) {
    m_prefix = prefix;
    connect(m_cloud, &KeyValueFile::changedExternally, this,
            &CloudUserDefaults::notificationFromCloud);
    // A file changed elsewhere while we were not running is a change from elsewhere too: taken
    // in now, before any local change could copy older values over it.
    const QFileInfo cloudFile(m_cloud->path());
    const QFileInfo localFile(m_local->filePath());
    if (cloudFile.exists() && m_cloud->isReadable() &&
        (!localFile.exists() || cloudFile.lastModified() > localFile.lastModified()))
        copyFromCloud({});
    observeLocal();
}

void CloudUserDefaults::observeLocal() {
    // One observer at a time, however often this runs: each would copy every key out again.
    disconnect(m_localObserver);
    m_localObserver = connect(m_local, &DefaultsStore::changed, this, [this](const QString &key) {
        m_localChanges.insert(key);
        notifyCloud();
    });
}

bool CloudUserDefaults::matches(const QString &key) const {
    return key.startsWith(m_prefix.value_or(QString())) && !localOnlyKeys.contains(key);
}

void CloudUserDefaults::notificationFromCloud() {
    copyFromCloud({});
}

void CloudUserDefaults::copyFromCloud(const QSet<QString> &newerHere) {
    const QJsonObject cloud = m_cloud->values();
    QVariantMap copies;
    for (auto it = cloud.begin(); it != cloud.end(); ++it) {
        if (!matches(it.key()) || newerHere.contains(it.key()))
            continue;
        std::optional<int> wanted;
        if (const std::optional<QMetaType::Type> type = m_local->registeredType(it.key()))
            wanted = int(*type);
        else if (const QVariant current = m_local->value(it.key()); current.isValid())
            wanted = current.typeId();
        const std::optional<QVariant> value = toLocal(it.value(), wanted);
        if (!value) {
            Log::plain(QStringLiteral("Synced setting %1 has a value the settings cannot hold; "
                                      "not copied")
                           .arg(Log::excerpt(it.key())));
            continue;
        }
        copies.insert(it.key(), *value);
    }
    // Our own writes must not start a copy back to the file. One write for the whole copy; keys
    // that already hold the value are no change.
    disconnect(m_localObserver);
    m_local->setValues(copies);
    observeLocal();
    Q_EMIT notificationPosted(cloudSyncNotification, cloud);
}

void CloudUserDefaults::notifyCloud() {
    // A change from elsewhere that is already in the file comes in first, so that no value goes
    // back to an older one; the keys changed here since the last copy are the newer ones.
    if (m_cloud->takeExternalChange())
        copyFromCloud(m_localChanges);

    // Every key the store can see, the registered defaults included.
    QVariantMap local = m_local->registeredDefaults();
    const QVariantMap stored = m_local->storedValues();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        local.insert(it.key(), it.value());

    QJsonObject changes;
    for (auto it = local.cbegin(); it != local.cend(); ++it) {
        if (!matches(it.key()))
            continue;
        const std::optional<QJsonValue> value = toJson(it.value());
        if (!value) {
            // Once per key: every local change copies every key.
            if (!m_reportedKeys.contains(it.key())) {
                m_reportedKeys.insert(it.key());
                Log::plain(QStringLiteral("Setting %1 has a value the synced file cannot hold; "
                                          "not copied")
                               .arg(Log::excerpt(it.key())));
            }
            continue;
        }
        changes.insert(it.key(), *value);
    }
    if (m_cloud->setValues(changes))
        m_localChanges.clear();
}
