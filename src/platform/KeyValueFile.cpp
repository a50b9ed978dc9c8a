/*
 * Holds a JSON object file in memory, merges key changes into it and writes it back, while
 * watching the file and its directory for replacements by other processes. readFile is the one
 * place that reads the disk: it updates m_values, sets m_unannounced on a real change and records
 * any refusal, which blocks setValues. Watcher notices only mark a read as pending and start the
 * single-shot m_pace timer. raisePending then reads, and emits at most once per externalChangePace
 * counted from the last emission. arm() runs again after reads and writes, because a replaced file
 * drops out of the watcher.
 */
#include "platform/KeyValueFile.h"

#include "platform/AtomicFile.h"
#include "platform/BoundedRead.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStandardPaths>

KeyValueFile::KeyValueFile(QString path, QObject *parent, const Clock *clock)
    : QObject(parent)
    , m_path(std::move(path))
    , m_clock(clock) {
    // The directory is made first so that arm() can watch it even before the file exists.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    AtomicFile::removeLeftovers(m_path);
    m_pace.setSingleShot(true);
    connect(&m_pace, &QTimer::timeout, this, &KeyValueFile::raisePending);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &KeyValueFile::onWatcherNotice);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this,
            &KeyValueFile::onWatcherNotice);
    readFile();
    // What the file held before we started is no change.
    m_unannounced = false;
    arm();
}

KeyValueFile::~KeyValueFile() = default;

QString KeyValueFile::cloudSettingsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Quillmore/cloud-settings.json");
}

void KeyValueFile::refuse(Refusal refusal) {
    // Logging only when the refusal kind changes keeps a file that stays broken across many
    // notices to one message.
    if (m_refusal == refusal)
        return;
    m_refusal = refusal;
    if (refusal == Refusal::NotAnObject) {
        Log::plain(QStringLiteral("%1 is not a JSON object; it is left as it is until it "
                                  "is one again")
                       .arg(m_path));
    } else {
        Log::plain(QStringLiteral("%1 is over 1 MB or 1024 keys; it is left as it is until it "
                                  "is within them again")
                       .arg(m_path));
    }
}

KeyValueFile::Reading KeyValueFile::readFile() {
    QFile file(m_path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly)) {
        std::optional<QByteArray> read = BoundedRead::readAtMost(file, maximumBytes);
        if (!read) {
            // An empty result is taken as over the byte limit; forgetting m_lastBytes keeps the
            // next read from matching stale bytes.
            m_lastBytes.clear();
            refuse(Refusal::OverLimits);
            return Reading::Unusable;
        }
        bytes = std::move(*read);
    } else if (file.exists()) {
        // Unreadable for now (permissions, a sync client holding it): try at the next notice.
        return Reading::Unchanged;
    }
    if (bytes == m_lastBytes && (m_refusal == Refusal::None || bytes.isEmpty()))
        return Reading::Unchanged;
    m_lastBytes = bytes;
    if (bytes.isEmpty() && !file.exists()) {
        // Gone: the next write makes it again from what we hold.
        m_refusal = Refusal::None;
        return Reading::Unchanged;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // An existing but empty file fails to parse and is refused as not an object.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        refuse(Refusal::NotAnObject);
        return Reading::Unusable;
    }
    if (document.object().size() > maximumKeys) {
        refuse(Refusal::OverLimits);
        return Reading::Unusable;
    }
    m_refusal = Refusal::None;
    // Equal content in different bytes, such as a reformatted file, counts as unchanged and is not
    // announced.
    if (document.object() == m_values)
        return Reading::Unchanged;
    m_values = document.object();
    m_unannounced = true;
    return Reading::Changed;
}

void KeyValueFile::onWatcherNotice() {
    arm();
    m_noticePending = true;
    schedulePending();
}

void KeyValueFile::schedulePending() {
    if (m_pace.isActive())
        return;
    std::chrono::milliseconds wait{0};
    if (m_lastRaised) {
        const auto since =
            std::chrono::duration_cast<std::chrono::milliseconds>(m_clock->now() - *m_lastRaised);
        // For example, with the last emission 300 ms ago the wait is 700 ms; with none yet, the
        // timer fires at once.
        if (since < externalChangePace)
            wait = externalChangePace - since;
    }
    m_pace.start(wait);
}

void KeyValueFile::raisePending() {
    if (m_lastRaised && m_clock->now() - *m_lastRaised < externalChangePace) {
        schedulePending();
        return;
    }
    if (m_noticePending) {
        m_noticePending = false;
        readFile();
        arm();
    }
    // Our own write set m_lastBytes, so the notice it causes reads identical bytes and emits
    // nothing.
    if (!m_unannounced)
        return;
    m_unannounced = false;
    m_lastRaised = m_clock->now();
    Q_EMIT changedExternally();
}

bool KeyValueFile::takeExternalChange() {
    // Clearing the pending notice keeps the timer from reading again; the pace clock is not
    // advanced.
    m_noticePending = false;
    readFile();
    arm();
    const bool change = m_unannounced;
    m_unannounced = false;
    return change;
}

void KeyValueFile::arm() {
    const QString directory = QFileInfo(m_path).absolutePath();
    if (!m_watcher.directories().contains(directory))
        m_watcher.addPath(directory);
    // The file is added only when it exists; the directory watch notices when it is created again.
    if (QFile::exists(m_path) && !m_watcher.files().contains(m_path))
        m_watcher.addPath(m_path);
}

bool KeyValueFile::setValues(const QJsonObject &changes) {
    // What another process wrote since we last looked is the base, never lost under our copy; it
    // is announced at the pace of the others.
    if (readFile() == Reading::Changed)
        schedulePending();
    if (m_refusal != Refusal::None)
        return false;

    QJsonObject merged = m_values;
    // Keys are only inserted or overwritten; a key absent from changes keeps its value.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        merged.insert(it.key(), it.value());
    // A missing file is written even when nothing changed, which makes it again from memory.
    if (merged == m_values && !m_writeOwed && QFile::exists(m_path))
        return true;

    const QByteArray bytes = QJsonDocument(merged).toJson(QJsonDocument::Indented);
    // Limits apply to the indented text that would be written, not to a compact form.
    const bool withinLimits = merged.size() <= maximumKeys && bytes.size() <= maximumBytes;
    const AtomicFile::Result result =
        withinLimits ? AtomicFile::write(m_path, bytes)
                     : AtomicFile::Result{false, QStringLiteral("over 1 MB or 1024 keys")};
    if (!result.ok) {
        // Kept in memory and made again at the next change; logged once until a write succeeds.
        if (withinLimits)
            m_values = merged;
        if (!m_writeOwed)
            Log::plain(QStringLiteral("Could not write %1: %2").arg(m_path, result.error));
        m_writeOwed = true;
        return false;
    }
    m_writeOwed = false;
    m_values = merged;
    // Remembering the written bytes makes the watcher's notice for this write read as unchanged.
    m_lastBytes = bytes;
    arm();
    return true;
}
