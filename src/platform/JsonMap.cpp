/*
 * Reads typed values out of one held JSON value by dotted path, and parses and writes JSON text.
 * value() walks the path one segment at a time. Every typed getter calls it and then checks the
 * JSON type, and the number getters reuse the static conversions offered to callers that already
 * hold a value. A wrong type, a missing member or an out-of-range number gives an empty optional
 * rather than a default. Parsing and writing wrap a lone scalar in a one-element array, since
 * QJsonDocument reads and writes only an object or an array at the top.
 */
#include "platform/JsonMap.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>
#include <limits>

namespace {

// Whole part of a JSON number, when it lies in [min, max]; never a conversion with undefined
// behaviour.
template<typename Int>
std::optional<Int> truncated(const QJsonValue &v, double min, double maxExclusive) {
    // Only a JSON number qualifies; null, booleans and a number held in a string all give nothing.
    if (!v.isDouble())
        return std::nullopt;
    // Truncating before the range check lets a fraction just inside a bound through: 4294967295.9
    // becomes 4294967295 and passes the uint32 bound of 2^32, and -0.7 becomes -0, which is not
    // below 0.
    const double d = std::trunc(v.toDouble());
    // NaN compares false against both bounds, so without the finiteness test it would reach the
    // cast.
    if (!std::isfinite(d) || d < min || d >= maxExclusive)
        return std::nullopt;
    return static_cast<Int>(d);
}

} // namespace

QJsonValue JsonMap::value(const QString &path) const {
    QJsonValue current = m_root;
    // A path with no dot is a single segment, read as one key or index of the root.
    for (const QStringView segment : QStringView(path).split(QLatin1Char('.'))) {
        if (current.isObject()) {
            // A missing key gives Undefined here, and any further segment then falls to the scalar
            // branch below.
            current = current.toObject().value(segment);
        } else if (current.isArray()) {
            bool ok = false;
            const qsizetype index = segment.toLongLong(&ok);
            const QJsonArray array = current.toArray();
            // For example, segment "3" of a three-element array, a negative index and a
            // non-numeric segment all end the walk with Undefined.
            if (!ok || index < 0 || index >= array.size())
                return QJsonValue(QJsonValue::Undefined);
            current = array.at(index);
        } else {
            return QJsonValue(QJsonValue::Undefined);
        }
    }
    return current;
}

std::optional<QString> JsonMap::text(const QString &path) const {
    const QJsonValue v = value(path);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

std::optional<bool> JsonMap::boolean(const QString &path) const {
    const QJsonValue v = value(path);
    if (!v.isBool())
        return std::nullopt;
    return v.toBool();
}

float JsonMap::nearestFloat(double d) {
    constexpr auto largest = static_cast<double>(std::numeric_limits<float>::max());
    // Halfway between the largest float and 2^128: from here on the nearest float is infinite
    // (a tie goes to the even neighbour, which is 2^128).
    const double overflow = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
    const double magnitude = std::fabs(d);
    float nearest = 0;
    // The largest float is 2^128 - 2^104, so a magnitude above it but below 2^128 - 2^103 gives
    // the largest float, and anything from that point up gives infinity.
    if (magnitude >= overflow)
        nearest = std::numeric_limits<float>::infinity();
    else if (magnitude > largest)
        nearest = std::numeric_limits<float>::max();
    else
        return static_cast<float>(d);
    // signbit keeps the sign, so -1e39 gives negative infinity.
    return std::signbit(d) ? -nearest : nearest;
}

std::optional<float> JsonMap::toFloat32(const QJsonValue &v) {
    if (!v.isDouble())
        return std::nullopt;
    return nearestFloat(v.toDouble());
}

std::optional<quint32> JsonMap::toUInt32(const QJsonValue &v) {
    return truncated<quint32>(v, 0.0, 4294967296.0);
}

std::optional<qint32> JsonMap::toInt32(const QJsonValue &v) {
    return truncated<qint32>(v, -2147483648.0, 2147483648.0);
}

std::optional<qint64> JsonMap::toInt64(const QJsonValue &v) {
    // 2^63 is exact as a double, and the largest double below it, 2^63 - 1024, fits in qint64, so
    // every accepted value converts.
    return truncated<qint64>(v, -9223372036854775808.0, 9223372036854775808.0);
}

std::optional<float> JsonMap::float32(const QString &path) const {
    return toFloat32(value(path));
}

std::optional<double> JsonMap::float64(const QString &path) const {
    const QJsonValue v = value(path);
    if (!v.isDouble())
        return std::nullopt;
    return v.toDouble();
}

std::optional<quint32> JsonMap::uint32(const QString &path) const {
    return toUInt32(value(path));
}

std::optional<qint32> JsonMap::int32(const QString &path) const {
    return toInt32(value(path));
}

std::optional<qint64> JsonMap::int64(const QString &path) const {
    return toInt64(value(path));
}

std::optional<QList<double>> JsonMap::numberArray(const QString &path) const {
    const QJsonValue v = value(path);
    if (!v.isArray())
        return std::nullopt;
    const QJsonArray array = v.toArray();
    QList<double> out;
    out.reserve(array.size());
    // One element of another type rejects the whole array; an empty array gives an empty list.
    for (const QJsonValue element : array) {
        if (!element.isDouble())
            return std::nullopt;
        out.append(element.toDouble());
    }
    return out;
}

std::optional<QStringList> JsonMap::textArray(const QString &path) const {
    const QJsonValue v = value(path);
    if (!v.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue element : v.toArray()) {
        if (!element.isString())
            return std::nullopt;
        out.append(element.toString());
    }
    return out;
}

std::optional<QMap<QString, QString>> JsonMap::textMap(const QString &path) const {
    const QJsonValue v = value(path);
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject object = v.toObject();
    QMap<QString, QString> out;
    // Keys come out sorted in the QMap; one non-text value rejects the whole object.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            return std::nullopt;
        out.insert(it.key(), it.value().toString());
    }
    return out;
}

std::optional<QJsonValue> JsonMap::parseValue(const QByteArray &text) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error == QJsonParseError::NoError) {
        if (doc.isObject())
            return QJsonValue(doc.object());
        return QJsonValue(doc.array());
    }
    // A fragment (a lone number, text, boolean or null): parse it as the one element of an array.
    QByteArray wrapped;
    wrapped.reserve(text.size() + 2);
    wrapped.append('[').append(text).append(']');
    const QJsonDocument fragment = QJsonDocument::fromJson(wrapped, &error);
    // Exactly one element must result: text "1,2" wraps to "[1,2]", parses with two elements and
    // is refused.
    if (error.error != QJsonParseError::NoError || fragment.array().size() != 1)
        return std::nullopt;
    return fragment.array().at(0);
}

std::optional<QList<JsonMap>> JsonMap::parseList(const QByteArray &text) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (doc.isObject())
        return entries(doc.object());
    if (!doc.isArray())
        return std::nullopt;
    return entries(doc.array());
}

std::optional<QList<JsonMap>> JsonMap::entries(const QJsonValue &value) {
    if (value.isObject())
        return QList<JsonMap>{JsonMap(value)};
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    QList<JsonMap> list;
    list.reserve(array.size());
    // Non-object elements are dropped without failing, so an array of numbers gives an empty list,
    // not nothing.
    for (const QJsonValue element : array) {
        if (element.isObject())
            list.append(JsonMap(element));
    }
    return list;
}

std::optional<JsonMap> JsonMap::parseObject(const QByteArray &text) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return JsonMap(doc.object());
}

QByteArray JsonMap::toPrettyText(const QJsonValue &value) {
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Indented);
    // A fragment: write it as the one element of an array and take it out again.
    const QByteArray compact = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // A value 42 compacts to "[42]"; dropping the first and last byte leaves "42".
    return compact.mid(1, compact.size() - 2);
}
