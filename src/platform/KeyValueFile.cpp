#include "platform/KeyValueFile.h"

#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>
#include <QStandardPaths>

KeyValueFile::KeyValueFile(QString path, QObject *parent)
    : QObject(parent)
    , m_path(std::move(path)) {
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &KeyValueFile::onWatcherNotice);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this,
            &KeyValueFile::onWatcherNotice);
    readFile();
    arm();
}

KeyValueFile::~KeyValueFile() = default;

QString KeyValueFile::cloudSettingsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Quillmore/cloud-settings.json");
}

KeyValueFile::Reading KeyValueFile::readFile() {
    QFile file(m_path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly)) {
        bytes = file.readAll();
    } else if (file.exists()) {
        // Unreadable for now (permissions, a sync client holding it): try at the next notice.
        return Reading::Unchanged;
    }
    if (bytes == m_lastBytes && (!m_unreadable || bytes.isEmpty()))
        return Reading::Unchanged;
    m_lastBytes = bytes;
    if (bytes.isEmpty() && !file.exists()) {
        // Gone: the next write makes it again from what we hold.
        m_unreadable = false;
        return Reading::Unchanged;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        if (!m_unreadable) {
            Log::plain(QStringLiteral("%1 is not a JSON object; it is left as it is until it "
                                      "is one again")
                           .arg(m_path));
        }
        m_unreadable = true;
        return Reading::Unreadable;
    }
    m_unreadable = false;
    if (document.object() == m_values)
        return Reading::Unchanged;
    m_values = document.object();
    return Reading::Changed;
}

void KeyValueFile::onWatcherNotice() {
    const Reading reading = readFile();
    arm();
    if (reading == Reading::Changed)
        Q_EMIT changedExternally();
}

void KeyValueFile::arm() {
    const QString directory = QFileInfo(m_path).absolutePath();
    if (!m_watcher.directories().contains(directory))
        m_watcher.addPath(directory);
    if (QFile::exists(m_path) && !m_watcher.files().contains(m_path))
        m_watcher.addPath(m_path);
}

bool KeyValueFile::setValues(const QJsonObject &changes) {
    // What another process wrote since we last looked is the base, never lost under our copy.
    if (readFile() == Reading::Changed)
        QMetaObject::invokeMethod(this, &KeyValueFile::changedExternally, Qt::QueuedConnection);
    if (m_unreadable)
        return false;

    QJsonObject merged = m_values;
    for (auto it = changes.begin(); it != changes.end(); ++it)
        merged.insert(it.key(), it.value());
    if (merged == m_values && QFile::exists(m_path))
        return true;

    const QByteArray bytes = QJsonDocument(merged).toJson(QJsonDocument::Indented);
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        Log::plain(QStringLiteral("Could not write %1: %2").arg(m_path, file.errorString()));
        return false;
    }
    m_values = merged;
    m_lastBytes = bytes;
    arm();
    return true;
}
