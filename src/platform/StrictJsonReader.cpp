/*
 * Reads typed members from one JSON object. Each getter first asks member(), which turns an absent
 * or null member into nothing without failing. It then checks the type and sets the shared failed
 * flag on a mismatch. A caller can therefore read every field and check failed() once at the end.
 */
#include "platform/StrictJsonReader.h"

#include "platform/JsonMap.h"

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
    // 9223372036854775808.0 is 2^63, so a double at or above it, or below -2^63, cannot fit. A
    // value of 2.5 fails because trunc gives 2, and a string such as "12" fails because it is not
    // a number.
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
    // Any number whose nearest float is finite: the writer's shortest form of the largest float
    // (3.4028235e+38) lies a little above it.
    const double d = v->toDouble();
    const float nearest = JsonMap::nearestFloat(d);
    // A value such as 1e39 fails here, because the float this gives for it is infinite.
    if (!v->isDouble() || !std::isfinite(d) || std::isinf(nearest)) {
        m_failed = true;
        return std::nullopt;
    }
    return nearest;
}
