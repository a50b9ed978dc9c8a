#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// Strict decoding of a stored record's members: an absent or null member gives an empty field,
// a member of the wrong type fails the whole record (failed() tells once every field is read).
class StrictJsonReader final {
public:
    explicit StrictJsonReader(QJsonObject object)
        : m_object(std::move(object)) {}

    bool failed() const { return m_failed; }

    std::optional<QString> text(const QString &key);
    std::optional<bool> boolean(const QString &key);
    // A whole number in the 64-bit range; a fraction is the wrong type.
    std::optional<qint64> integer(const QString &key);
    // A finite number within the float range.
    std::optional<float> float32(const QString &key);

private:
    // The member, or nothing when it is absent or null.
    std::optional<QJsonValue> member(const QString &key) const;

    QJsonObject m_object;
    bool m_failed = false;
};
