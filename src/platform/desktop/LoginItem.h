#pragma once

#include <QString>

// Starting the program at login: an XDG autostart entry, written when enabled and removed when
// disabled.
class LoginItem final {
public:
    // The entry $XDG_CONFIG_HOME/autostart/quillmore.desktop, starting this executable.
    LoginItem();
    LoginItem(QString entryPath, QString executable);

    static QString defaultEntryPath();

    // The one-time migration of older state: there is none to move on this desktop.
    void migrateIfNeeded() {}

    bool isEnabled() const;
    // False when the entry could not be written or removed.
    bool setEnabled(bool enabled);

    const QString &entryPath() const { return m_entryPath; }
    // The entry's text for the executable.
    static QByteArray entryText(const QString &executable);

private:
    QString m_entryPath;
    QString m_executable;
};
