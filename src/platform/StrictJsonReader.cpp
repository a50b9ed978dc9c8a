#include "platform/StrictJsonReader.h"

#include <cmath>
#include <limits>

std::optional<QJsonValue> StrictJsonReader::member(const QString &key) const {
    const QJsonValue v = m_object.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return v;
}

std::optional<QString> StrictJsonReader::text(const QString &key) {
    const std::optional<QJsonValue> v = member(key);
    if (!v)
        return std::nullopt;
    if (!v->isString()) {
        m_failed = true;
        return std::nullopt;
    }
    return v->toString();
}

std::optional<bool> StrictJsonReader::boolean(const QString &key) {
    const std::optional<QJsonValue> v = member(key);
    if (!v)
        return std::nullopt;
    if (!v->isBool()) {
        m_failed = true;
        return std::nullopt;
    }
    return v->toBool();
}

std::optional<qint64> StrictJsonReader::integer(const QString &key) {
    const std::optional<QJsonValue> v = member(key);
    if (!v)
        return std::nullopt;
    const double d = v->toDouble();
    if (!v->isDouble() || std::trunc(d) != d || d < -9223372036854775808.0 ||
        d >= 9223372036854775808.0) {
        m_failed = true;
        return std::nullopt;
    }
    return v->toInteger(static_cast<qint64>(d));
}

std::optional<float> StrictJsonReader::float32(const QString &key) {
    const std::optional<QJsonValue> v = member(key);
    if (!v)
        return std::nullopt;
    const double d = v->toDouble();
    if (!v->isDouble() || !std::isfinite(d) ||
        std::abs(d) > double(std::numeric_limits<float>::max())) {
        m_failed = true;
        return std::nullopt;
    }
    return static_cast<float>(d);
}
