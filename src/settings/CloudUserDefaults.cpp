#include "settings/CloudUserDefaults.h"

#include "platform/DefaultsStore.h"
#include "platform/KeyValueFile.h"
#include "platform/Log.h"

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

Kind kindOf(const QVariant &value) {
    switch (value.typeId()) {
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
// when the key already holds a value of another kind there (a setting read with a wrong type
// would fall back to its default).
std::optional<QVariant> toLocal(const QJsonValue &value, const QVariant &current) {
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
    if (!local || !current.isValid())
        return local;
    const Kind want = kindOf(current);
    const Kind have = kindOf(*local);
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
    observeLocal();
}

void CloudUserDefaults::observeLocal() {
    m_localObserver =
        connect(m_local, &DefaultsStore::changed, this, &CloudUserDefaults::notifyCloud);
}

bool CloudUserDefaults::matches(const QString &key) const {
    return key.startsWith(m_prefix.value_or(QString())) && !localOnlyKeys.contains(key);
}

void CloudUserDefaults::notificationFromCloud() {
    const QJsonObject cloud = m_cloud->values();
    // Our own writes below must not start a copy back to the file.
    disconnect(m_localObserver);
    for (auto it = cloud.begin(); it != cloud.end(); ++it) {
        if (!matches(it.key()))
            continue;
        const std::optional<QVariant> value = toLocal(it.value(), m_local->value(it.key()));
        if (!value) {
            Log::plain(QStringLiteral("Synced setting %1 has a value the settings cannot hold; "
                                      "not copied")
                           .arg(it.key()));
            continue;
        }
        m_local->setValue(it.key(), *value);
    }
    observeLocal();
    Q_EMIT notificationPosted(cloudSyncNotification, cloud);
}

void CloudUserDefaults::notifyCloud() {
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
                               .arg(it.key()));
            }
            continue;
        }
        changes.insert(it.key(), *value);
    }
    m_cloud->setValues(changes);
}
