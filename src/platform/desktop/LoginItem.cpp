/*
 * Turns starting at login on and off by writing or deleting a desktop entry file whose Exec line
 * starts the given executable; whether it is on depends only on whether that file exists.
 */
#include "platform/desktop/LoginItem.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// Quotes an Exec argument as desktop entries want it: in double quotes, with the quote, the
// backquote, the dollar sign and the backslash escaped by a backslash.
QString quotedExecArgument(const QString &argument) {
    // Characters that need no quoting; an argument made only of these is written as it stands.
    static const QString plain =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._-+");
    if (!argument.isEmpty() &&
        std::all_of(argument.cbegin(), argument.cend(), [](QChar c) { return plain.contains(c); }))
        return argument;
    // E.g. /opt/a$b becomes "/opt/a\$b" here and "/opt/a\\$b" in the file after the doubling
    // below.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    // The entry file's own escaping doubles every backslash.
    quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    return quoted;
}

} // namespace

LoginItem::LoginItem()
    : LoginItem(defaultEntryPath(), QCoreApplication::applicationFilePath()) {}

LoginItem::LoginItem(QString entryPath, QString executable)
    : m_entryPath(std::move(entryPath))
    , m_executable(std::move(executable)) {}

QString LoginItem::defaultEntryPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/quillmore.desktop");
}

QByteArray LoginItem::entryText(const QString &executable) {
    QByteArray text = "[Desktop Entry]\n"
                      "Type=Application\n"
                      "Name=Quillmore\n"
                      "Comment=Crypto-currency prices in the panel\n"
                      "Icon=quillmore\n";
    text += "Exec=" + quotedExecArgument(executable).toUtf8() + '\n';
    text += "Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n";
    return text;
}

bool LoginItem::isEnabled() const {
    return QFileInfo::exists(m_entryPath);
}

bool LoginItem::setEnabled(bool enabled) {
    if (!enabled) {
        // An entry that is already gone counts as disabled, so disabling twice succeeds.
        if (!QFileInfo::exists(m_entryPath) || QFile::remove(m_entryPath))
            return true;
        Log::plain(QStringLiteral("Could not remove the autostart entry ") + m_entryPath);
        return false;
    }
    // The autostart folder may not exist yet; a failure here shows up as a failed open below.
    QDir().mkpath(QFileInfo(m_entryPath).absolutePath());
    // QSaveFile writes a temporary file and replaces the entry only on commit, so a failed write
    // leaves any previous entry whole.
    QSaveFile file(m_entryPath);
    if (file.open(QIODevice::WriteOnly) && file.write(entryText(m_executable)) >= 0 &&
        file.commit())
        return true;
    Log::plain(QStringLiteral("Could not write the autostart entry ") + m_entryPath);
    return false;
}
