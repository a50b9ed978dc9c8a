#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// The text of a settings file: one "key=<tag>:<value>" line a value, so that every value reads
// back with the type it was written with. Lines that do not decode (written by a later version,
// or edited by hand) are kept verbatim, in place, so that writing the file never loses them.
class SettingsFile final {
public:
    SettingsFile() = default;

    static SettingsFile parse(const QByteArray &text);
    QByteArray toBytes() const;

    // The decoded value, or an invalid variant.
    QVariant value(const QString &key) const;
    bool contains(const QString &key) const;
    // Decoded keys in file order.
    QStringList keys() const;
    // Replaces the value of the key in place (a line of the key that did not decode included),
    // else appends a line. An invalid variant removes the key.
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);
    void clear();

    // The lines kept verbatim because they did not decode (blank and comment lines excluded).
    QList<QByteArray> undecodableLines() const;

    // One value as the file writes it, and back; nothing when the text does not decode.
    static QByteArray encodeValue(const QVariant &value);
    static std::optional<QVariant> decodeValue(const QByteArray &text);

private:
    struct Line {
        QString key;     // empty for a kept line without a readable key
        QVariant value;  // invalid for a kept line
        QByteArray text; // the line as read, for a kept line
    };

    qsizetype indexOf(const QString &key) const;
    // Look-ups by key stay constant-time however many keys a file holds.
    void reindex();

    QList<Line> m_lines;
    QHash<QString, qsizetype> m_decoded; // key -> its decoded line
    QHash<QString, qsizetype> m_kept;    // key -> its first kept line
};
