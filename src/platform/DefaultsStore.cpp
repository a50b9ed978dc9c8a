#include "platform/DefaultsStore.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

namespace {

// One line a value, "key=<tag>:<value>", so that every value reads back with the type it was
// written with (an INI file alone would give texts back, and lose empty lists).
QByteArray encodeValue(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? "b:true" : "b:false";
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return "i:" + QByteArray::number(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return "d:" + QByteArray::number(value.toDouble(), 'g', 17);
    case QMetaType::QStringList:
        return "l:" + QJsonDocument(QJsonArray::fromStringList(value.toStringList()))
                          .toJson(QJsonDocument::Compact);
    case QMetaType::QByteArray:
        return "x:" + value.toByteArray().toBase64();
    default:
        return "s:" + QUrl::toPercentEncoding(value.toString(), " ");
    }
}

QVariant decodeValue(const QByteArray &text) {
    if (text.size() < 2 || text.at(1) != ':')
        return {};
    const QByteArray body = text.mid(2);
    switch (text.at(0)) {
    case 'b':
        return body == "true";
    case 'i': {
        bool ok = false;
        const qlonglong n = body.toLongLong(&ok);
        return ok ? QVariant(n) : QVariant();
    }
    case 'd': {
        bool ok = false;
        const double d = body.toDouble(&ok);
        return ok ? QVariant(d) : QVariant();
    }
    case 'l': {
        const QJsonDocument doc = QJsonDocument::fromJson(body);
        if (!doc.isArray())
            return {};
        QStringList list;
        for (const QJsonValue v : doc.array()) {
            if (!v.isString())
                return {};
            list << v.toString();
        }
        return list;
    }
    case 'x':
        return QByteArray::fromBase64(body);
    case 's':
        return QString::fromUtf8(QByteArray::fromPercentEncoding(body));
    default:
        return {};
    }
}

bool readStore(QIODevice &device, QSettings::SettingsMap &map) {
    while (!device.atEnd()) {
        const QByteArray line = device.readLine().trimmed();
        const qsizetype eq = line.indexOf('=');
        if (line.isEmpty() || line.startsWith('#') || eq <= 0)
            continue;
        const QString key = QString::fromUtf8(QByteArray::fromPercentEncoding(line.left(eq)));
        const QVariant value = decodeValue(line.mid(eq + 1));
        if (value.isValid())
            map.insert(key, value);
    }
    return true;
}

bool writeStore(QIODevice &device, const QSettings::SettingsMap &map) {
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        QByteArray line = QUrl::toPercentEncoding(it.key(), "$/");
        line += '=';
        line += encodeValue(it.value());
        line += '\n';
        if (device.write(line) != line.size())
            return false;
    }
    return true;
}

QSettings::Format storeFormat() {
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("conf"), readStore, writeStore);
    return format;
}

QHash<QString, DefaultsStore *> &suites() {
    // Never destroyed, like the stores in it: they live as long as the process.
    static auto *map = new QHash<QString, DefaultsStore *>;
    return *map;
}

} // namespace

DefaultsStore::DefaultsStore(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_settings(std::make_unique<QSettings>(filePath, storeFormat())) {
    m_settings->setFallbacksEnabled(false);
}

DefaultsStore::~DefaultsStore() = default;

QString DefaultsStore::directory() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quillmore");
}

DefaultsStore *DefaultsStore::standard() {
    return suite(QStringLiteral("Quillmore"));
}

DefaultsStore *DefaultsStore::suite(const QString &name) {
    DefaultsStore *&store = suites()[name];
    if (!store) {
        // Suite names come from the program, never from outside; keep them to one file name.
        QString fileName = name;
        fileName.replace(QLatin1Char('/'), QLatin1Char('_'));
        store =
            new DefaultsStore(directory() + QLatin1Char('/') + fileName + QStringLiteral(".conf"));
    }
    return store;
}

QString DefaultsStore::filePath() const {
    return m_settings->fileName();
}

QVariant DefaultsStore::value(const QString &key) const {
    const QVariant stored = storedValue(key);
    return stored.isValid() ? stored : m_registered.value(key);
}

QVariant DefaultsStore::storedValue(const QString &key) const {
    return m_settings->value(key);
}

bool DefaultsStore::contains(const QString &key) const {
    return m_settings->contains(key);
}

QStringList DefaultsStore::keys() const {
    return m_settings->allKeys();
}

QVariantMap DefaultsStore::storedValues() const {
    QVariantMap map;
    for (const QString &key : m_settings->allKeys())
        map.insert(key, m_settings->value(key));
    return map;
}

void DefaultsStore::setValue(const QString &key, const QVariant &value) {
    if (!value.isValid()) {
        remove(key);
        return;
    }
    m_settings->setValue(key, value);
    m_settings->sync();
    Q_EMIT changed(key);
}

void DefaultsStore::remove(const QString &key) {
    m_settings->remove(key);
    m_settings->sync();
    Q_EMIT changed(key);
}

void DefaultsStore::clear() {
    const QStringList keys = m_settings->allKeys();
    m_settings->clear();
    m_settings->sync();
    QFile::remove(m_settings->fileName());
    for (const QString &key : keys)
        Q_EMIT changed(key);
}

void DefaultsStore::registerDefaults(const QVariantMap &defaults) {
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        m_registered.insert(it.key(), it.value());
}
