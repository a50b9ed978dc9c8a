/*
 * Keeps one settings file in memory as a SettingsFile and writes all of it back through AtomicFile
 * after each change. Every mutator first calls reloadIfChanged, which compares the file's
 * modification time and size with those recorded at the last load or save, so an outside edit is
 * read before the change lands. load() records that state, reads at most maximumFileSize bytes and
 * logs undecodable lines not logged before; a file too big goes through setAside(). Stores made by
 * suite() stay in a process-wide table keyed by name.
 */
#include "platform/DefaultsStore.h"

#include "platform/AtomicFile.h"
#include "platform/BoundedRead.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

namespace {

QHash<QString, DefaultsStore *> &suites() {
    // Never destroyed, like the stores in it: they live as long as the process.
    static auto *map = new QHash<QString, DefaultsStore *>;
    return *map;
}

} // namespace

DefaultsStore::DefaultsStore(QString filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(std::move(filePath)) {
    // Temporary files from a write the process did not finish are removed before the first read.
    AtomicFile::removeLeftovers(m_filePath);
    load();
}

DefaultsStore::~DefaultsStore() = default;

void DefaultsStore::load() {
    QFile file(m_filePath);
    const QFileInfo info(m_filePath);
    // Recorded before opening, so a missing file gives an invalid time and a size of -1, the same
    // values reloadIfChanged computes for it.
    m_seenModified = info.exists() ? info.lastModified() : QDateTime();
    m_seenSize = info.exists() ? info.size() : -1;
    // A file that cannot be opened, a missing one included, leaves the store empty.
    if (!file.open(QIODevice::ReadOnly)) {
        m_file.clear();
        return;
    }
    // No settings file of ours comes near the limit.
    const std::optional<QByteArray> bytes = BoundedRead::readAtMost(file, maximumFileSize);
    if (!bytes) {
        file.close();
        setAside();
        return;
    }
    m_file = SettingsFile::parse(*bytes);
    // Once for all the lines not reported yet, however many there are.
    qsizetype unreported = 0;
    QByteArray first;
    // m_reported outlives reloads, so a line already logged is skipped when the file is read
    // again.
    for (const QByteArray &line : m_file.undecodableLines()) {
        if (m_reported.contains(line))
            continue;
        m_reported.insert(line);
        if (unreported++ == 0)
            first = line;
    }
    if (unreported > 0) {
        Log::plain(QStringLiteral("Settings file %1: %2 line(s) that cannot be read are kept as "
                                  "they are; the first: ")
                       .arg(m_filePath)
                       .arg(unreported) +
                   Log::excerpt(QString::fromUtf8(first)));
    }
}

void DefaultsStore::setAside() {
    m_file.clear();
    // A new name each time, never one already taken: what was set aside earlier stays.
    const QString stem =
        m_filePath + QStringLiteral(".too-large-") +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = stem;
    // Example: if the stem is taken, stem-2 is tried, then stem-3, until a name is free.
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = stem + QLatin1Char('-') + QString::number(n);
    if (!QFile::rename(m_filePath, aside)) {
        // Never written over: the settings of this run stay in memory only.
        m_setAsideFailed = true;
        Log::plain(QStringLiteral("Settings file %1 is over 1 MB and could not be set aside; "
                                  "settings are not saved")
                       .arg(m_filePath));
        return;
    }
    Log::plain(QStringLiteral("Settings file %1 is over 1 MB: set aside as %2; starting from the "
                              "defaults")
                   .arg(m_filePath, aside));
    // Writes the emptied contents as a fresh file and records its time and size.
    save();
}

void DefaultsStore::reloadIfChanged() {
    // Values a failed write could not store yet are newer than the file.
    if (m_writeOwed)
        return;
    const QFileInfo info(m_filePath);
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    const qint64 size = info.exists() ? info.size() : -1;
    // A difference in either value counts, also when the file was deleted or created since it was
    // seen.
    if (modified != m_seenModified || size != m_seenSize)
        load();
}

void DefaultsStore::save() {
    if (m_setAsideFailed)
        return;
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    const AtomicFile::Result result = AtomicFile::write(m_filePath, m_file.toBytes());
    if (!result.ok) {
        // The values stay in memory and go out with the next change; the old file stays whole.
        if (!m_writeOwed) {
            Log::plain(QStringLiteral("Settings file %1 could not be written: %2")
                           .arg(m_filePath, result.error));
        }
        m_writeOwed = true;
        return;
    }
    m_writeOwed = false;
    const QFileInfo info(m_filePath);
    // Recording the state of this write keeps reloadIfChanged from reading it back as an outside
    // change.
    m_seenModified = info.lastModified();
    m_seenSize = info.size();
}

QString DefaultsStore::directory() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quillmore");
}

DefaultsStore *DefaultsStore::standard() {
    return suite(QStringLiteral("Quillmore"));
}

DefaultsStore *DefaultsStore::suite(const QString &name) {
    // A reference into the table, so assigning store fills the entry that operator[] made for a
    // new name.
    DefaultsStore *&store = suites()[name];
    if (!store) {
        // Suite names come from the program, never from outside; keep them to one file name.
        QString fileName = name;
        // Example: the suite "a/b" is kept in a_b.conf.
        fileName.replace(QLatin1Char('/'), QLatin1Char('_'));
        store =
            new DefaultsStore(directory() + QLatin1Char('/') + fileName + QStringLiteral(".conf"));
    }
    return store;
}

QString DefaultsStore::filePath() const {
    return m_filePath;
}

QVariant DefaultsStore::value(const QString &key) const {
    const QVariant stored = storedValue(key);
    // An invalid stored value means absent; the registered default may itself be invalid.
    return stored.isValid() ? stored : m_registered.value(key);
}

QVariant DefaultsStore::storedValue(const QString &key) const {
    return m_file.value(key);
}

bool DefaultsStore::contains(const QString &key) const {
    return m_file.contains(key);
}

QStringList DefaultsStore::keys() const {
    return m_file.keys();
}

QVariantMap DefaultsStore::storedValues() const {
    QVariantMap map;
    for (const QString &key : m_file.keys())
        map.insert(key, m_file.value(key));
    return map;
}

void DefaultsStore::setValue(const QString &key, const QVariant &value) {
    // An invalid variant removes the key instead of storing it.
    if (!value.isValid()) {
        remove(key);
        return;
    }
    reloadIfChanged();
    m_file.setValue(key, value);
    save();
    Q_EMIT changed(key);
}

void DefaultsStore::setValues(const QVariantMap &values) {
    reloadIfChanged();
    bool write = false;
    QStringList changedKeys;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // Example: a key set to the value already stored is skipped, with no write and no signal.
        // A key that stores its registered default while nothing was stored is written but not
        // announced, since value() already returned it.
        if (!it.value().isValid() || m_file.value(it.key()) == it.value())
            continue;
        // The registered default made stored is kept, but it changes nothing anyone sees.
        if (value(it.key()) != it.value())
            changedKeys.append(it.key());
        m_file.setValue(it.key(), it.value());
        write = true;
    }
    // One save covers all the keys, and the signals go out only after it.
    if (write)
        save();
    for (const QString &key : std::as_const(changedKeys))
        Q_EMIT changed(key);
}

void DefaultsStore::remove(const QString &key) {
    reloadIfChanged();
    m_file.remove(key);
    // Removing from a store that has no file leaves it without one.
    if (QFile::exists(m_filePath) || !m_file.keys().isEmpty())
        save();
    Q_EMIT changed(key);
}

void DefaultsStore::clear() {
    reloadIfChanged();
    // Taken before clearing, so each stored key can be announced afterwards.
    const QStringList keys = m_file.keys();
    m_file.clear();
    // Nothing is owed once the file is gone; a set flag would keep reloadIfChanged from ever
    // reading again.
    m_writeOwed = false;
    QFile::remove(m_filePath);
    // The seen state now matches a missing file, so a file another process writes later is read
    // before the next change.
    m_seenModified = QDateTime();
    m_seenSize = -1;
    for (const QString &key : keys)
        Q_EMIT changed(key);
}

void DefaultsStore::registerDefaults(const QVariantMap &defaults) {
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        m_registered.insert(it.key(), it.value());
}

QVariant DefaultsStore::registeredDefault(const QString &key) const {
    return m_registered.value(key);
}

void DefaultsStore::registerType(const QString &key, QMetaType::Type type) {
    m_registeredTypes.insert(key, type);
}

std::optional<QMetaType::Type> DefaultsStore::registeredType(const QString &key) const {
    // A type registered explicitly wins over the type of the registered default.
    const auto explicitType = m_registeredTypes.constFind(key);
    if (explicitType != m_registeredTypes.constEnd())
        return *explicitType;
    const QVariant fallback = m_registered.value(key);
    if (fallback.isValid())
        return QMetaType::Type(fallback.typeId());
    return std::nullopt;
}
