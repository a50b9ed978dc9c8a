/*
 * Reads a settings text line by line into one list that keeps every non-blank line in its place. A
 * line whose percent-encoded key and tagged value decode is held as a key and a typed value; any
 * other line is held verbatim. Two hashes index the list by key, and toBytes re-encodes decoded
 * lines and writes kept lines byte for byte.
 */
#include "platform/SettingsFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace {

// Percent-encodes all but unreserved characters, '$' and '/', so a key carries no '=', newline or
// leading '#' that parse would misread.
QByteArray encodeKey(const QString &key) {
    return QUrl::toPercentEncoding(key, "$/");
}

} // namespace

QByteArray SettingsFile::encodeValue(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? "b:true" : "b:false";
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // Every integer type gets the one tag and reads back as a qlonglong: an Int 5 is written
        // "i:5" and returns as LongLong 5.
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
        // Blanks stay as they are (a value may end in one); everything else that could end or
        // split a line is escaped.
        return "s:" + QUrl::toPercentEncoding(value.toString(), " ");
    }
}

std::optional<QVariant> SettingsFile::decodeValue(const QByteArray &text) {
    // Every value needs a one-letter tag and a colon; an unknown tag falls to the default case and
    // yields nothing.
    if (text.size() < 2 || text.at(1) != ':')
        return std::nullopt;
    const QByteArray body = text.mid(2);
    switch (text.at(0)) {
    case 'b':
        if (body == "true" || body == "false")
            return QVariant(body == "true");
        return std::nullopt;
    case 'i': {
        bool ok = false;
        const qlonglong n = body.toLongLong(&ok);
        return ok ? std::optional<QVariant>(QVariant(n)) : std::nullopt;
    }
    case 'd': {
        bool ok = false;
        const double d = body.toDouble(&ok);
        return ok ? std::optional<QVariant>(QVariant(d)) : std::nullopt;
    }
    case 'l': {
        const QJsonDocument doc = QJsonDocument::fromJson(body);
        if (!doc.isArray())
            return std::nullopt;
        QStringList list;
        for (const QJsonValue v : doc.array()) {
            if (!v.isString())
                return std::nullopt;
            list << v.toString();
        }
        return QVariant(list);
    }
    case 'x': {
        const QByteArray::FromBase64Result decoded =
            QByteArray::fromBase64Encoding(body, QByteArray::AbortOnBase64DecodingErrors);
        return decoded ? std::optional<QVariant>(QVariant(*decoded)) : std::nullopt;
    }
    case 's': {
        const QByteArray bytes = QByteArray::fromPercentEncoding(body);
        const QString decoded = QString::fromUtf8(bytes);
        // Text that is not UTF-8 would change on the next write: not ours to rewrite.
        if (decoded.toUtf8() != bytes)
            return std::nullopt;
        return QVariant(decoded);
    }
    default:
        return std::nullopt;
    }
}

SettingsFile SettingsFile::parse(const QByteArray &text) {
    SettingsFile file;
    // A key stored twice: the last line holds, as it always did; the earlier ones go.
    QHash<QString, qsizetype> last;
    qsizetype decoded = 0;
    qsizetype start = 0;
    while (start < text.size()) {
        // A missing final newline makes the rest of the text the last line; a trailing newline
        // adds no empty line.
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        const QByteArray original = text.mid(start, end - start);
        start = end + 1;
        // Only the line end goes; blanks are part of a value. A kept line keeps all it had.
        QByteArray line = original;
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype eq = line.indexOf('=');
        // An empty line, including one that held only "\r", is dropped, so the written file has no
        // blank lines; a comment, or a line with no '=' or starting with one, is kept without a
        // key.
        if (line.isEmpty() || line.startsWith('#') || eq <= 0) {
            if (!line.isEmpty()) {
                file.m_lines.append(Line{QString(), QVariant(), original});
            }
            continue;
        }
        const QByteArray rawKey = QByteArray::fromPercentEncoding(line.left(eq));
        const QString key = QString::fromUtf8(rawKey);
        const std::optional<QVariant> value = decodeValue(line.mid(eq + 1));
        // A readable key with an undecodable value, or a key that is not UTF-8, is kept verbatim
        // under that key, so a later setValue of the key takes its place.
        if (!value || key.toUtf8() != rawKey) {
            file.m_lines.append(Line{key, QVariant(), original});
            continue;
        }
        last.insert(key, file.m_lines.size());
        file.m_lines.append(Line{key, *value, QByteArray()});
        ++decoded;
    }
    // Fewer keys than read values: some key was stored twice.
    if (decoded != last.size()) {
        QList<Line> lines;
        lines.reserve(file.m_lines.size());
        for (qsizetype i = 0; i < file.m_lines.size(); ++i) {
            Line &line = file.m_lines[i];
            // Kept lines stay, and of decoded lines only the last one for each key: for "a=i:1"
            // then "a=i:2", last holds index 1, so index 0 goes.
            if (!line.value.isValid() || last.value(line.key) == i)
                lines.append(std::move(line));
        }
        file.m_lines = std::move(lines);
    }
    file.reindex();
    return file;
}

// Decoded lines are written in the encoder's form, so "a=d:1.50" comes back as "a=d:1.5"; kept
// lines keep their bytes, a trailing "\r" included.
QByteArray SettingsFile::toBytes() const {
    QByteArray out;
    for (const Line &line : m_lines) {
        if (line.value.isValid())
            out += encodeKey(line.key) + '=' + encodeValue(line.value);
        else
            out += line.text;
        out += '\n';
    }
    return out;
}

void SettingsFile::reindex() {
    m_decoded.clear();
    m_kept.clear();
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines.at(i);
        if (line.value.isValid())
            m_decoded.insert(line.key, i);
        else if (!line.key.isEmpty() && !m_kept.contains(line.key))
            m_kept.insert(line.key, i);
    }
}

void SettingsFile::clear() {
    m_lines.clear();
    reindex();
}

qsizetype SettingsFile::indexOf(const QString &key) const {
    return m_decoded.value(key, -1);
}

QVariant SettingsFile::value(const QString &key) const {
    const qsizetype i = indexOf(key);
    return i < 0 ? QVariant() : m_lines.at(i).value;
}

bool SettingsFile::contains(const QString &key) const {
    return indexOf(key) >= 0;
}

QStringList SettingsFile::keys() const {
    QStringList out;
    for (const Line &line : m_lines) {
        if (line.value.isValid())
            out.append(line.key);
    }
    return out;
}

void SettingsFile::setValue(const QString &key, const QVariant &value) {
    if (!value.isValid()) {
        remove(key);
        return;
    }
    qsizetype at = indexOf(key);
    // A kept line of the same key gives way to the new value, in its place.
    if (at < 0)
        at = m_kept.value(key, -1);
    if (at < 0) {
        at = m_lines.size();
        m_lines.append(Line{key, value, QByteArray()});
    } else {
        m_lines[at] = Line{key, value, QByteArray()};
    }
    // Neither branch moves other lines, so patching both maps is enough and no reindex is needed.
    m_kept.remove(key);
    m_decoded.insert(key, at);
}

void SettingsFile::remove(const QString &key) {
    if (!m_decoded.contains(key) && !m_kept.contains(key))
        return;
    // Every line of the key goes, decoded and kept alike; the empty-key test spares keyless
    // comment lines even when the key asked for is empty. Removal shifts indices, hence the
    // reindex.
    m_lines.removeIf([&](const Line &line) { return !line.key.isEmpty() && line.key == key; });
    reindex();
}

// Comment lines start with '#' and are left out; each text is as read, a trailing "\r" included.
QList<QByteArray> SettingsFile::undecodableLines() const {
    QList<QByteArray> out;
    for (const Line &line : m_lines) {
        if (!line.value.isValid() && !line.text.startsWith('#'))
            out.append(line.text);
    }
    return out;
}
