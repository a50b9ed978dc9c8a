#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The mapper's view of one JSON value: typed reads by dotted key path ("a.b.0.c", a number
// segment indexes an array). A read never fails: a member that is absent, null, of another type
// or out of the field's range gives nothing.
class JsonMap final {
public:
    JsonMap() = default;
    explicit JsonMap(QJsonValue root)
        : m_root(std::move(root)) {}

    const QJsonValue &root() const { return m_root; }
    QJsonValue value(const QString &path) const;

    std::optional<QString> text(const QString &path) const;
    std::optional<bool> boolean(const QString &path) const;
    // Rounded to the nearest 32-bit float; a number that rounds beyond the float range gives an
    // infinity (one that rounds to the largest float is the largest float).
    std::optional<float> float32(const QString &path) const;
    std::optional<double> float64(const QString &path) const;
    // Fraction dropped; nothing below 0 or at 2^32 and above.
    std::optional<quint32> uint32(const QString &path) const;
    // Fraction dropped; nothing outside the 32-bit range.
    std::optional<qint32> int32(const QString &path) const;
    // Fraction dropped; nothing outside the 64-bit range.
    std::optional<qint64> int64(const QString &path) const;
    // Only when every element is a number.
    std::optional<QList<double>> numberArray(const QString &path) const;
    // Only when every element is a text.
    std::optional<QStringList> textArray(const QString &path) const;
    // Only when every member value is a text.
    std::optional<QMap<QString, QString>> textMap(const QString &path) const;

    // The number conversions on their own, for values already in hand.
    // The nearest 32-bit float to a number, without the undefined conversion beyond the range.
    static float nearestFloat(double d);
    static std::optional<float> toFloat32(const QJsonValue &v);
    static std::optional<quint32> toUInt32(const QJsonValue &v);
    static std::optional<qint32> toInt32(const QJsonValue &v);
    static std::optional<qint64> toInt64(const QJsonValue &v);

    // Parses a text: an array gives each object element (other elements are skipped), a single
    // object gives one, anything else gives nothing.
    static std::optional<QList<JsonMap>> parseList(const QByteArray &text);
    // The same for a value already parsed.
    static std::optional<QList<JsonMap>> entries(const QJsonValue &value);
    // Parses a text that must be a JSON object.
    static std::optional<JsonMap> parseObject(const QByteArray &text);
    // Parses any JSON value, a top-level fragment (a number, a text, null) included.
    static std::optional<QJsonValue> parseValue(const QByteArray &text);
    // Writes a value back to text, pretty-printed UTF-8 (fragments are written as they stand).
    static QByteArray toPrettyText(const QJsonValue &value);

private:
    QJsonValue m_root;
};

// Maps list entries with a record's mapping function (`Record::fromJson(const JsonMap &)`).
template<typename Record, typename Mapper>
std::optional<QList<Record>> mapJsonList(const std::optional<QList<JsonMap>> &entries,
                                         Mapper &&mapper) {
    if (!entries)
        return std::nullopt;
    QList<Record> records;
    records.reserve(entries->size());
    for (const JsonMap &entry : *entries)
        records.append(mapper(entry));
    return records;
}

// Maps a list answer's text.
template<typename Record, typename Mapper>
std::optional<QList<Record>> mapJsonList(const QByteArray &text, Mapper &&mapper) {
    return mapJsonList<Record>(JsonMap::parseList(text), std::forward<Mapper>(mapper));
}
