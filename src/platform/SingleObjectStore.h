#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>

class DefaultsStore;

// Keeps one JSON value in a user-defaults suite of its own. The stored form is fixed, since
// later versions must read it: the suite is named by the identifier, the key is the identifier
// followed by "-single-object", and the value is data holding the UTF-8 JSON text of an object
// with the one member "object".
class SingleObjectStore final {
public:
    explicit SingleObjectStore(QString identifier);

    const QString &identifier() const { return m_identifier; }
    QString key() const;
    DefaultsStore *suite() const;

    // The value of "object"; nothing when nothing is stored or the data is not such an object.
    std::optional<QJsonValue> object() const;
    // The value of "object" in stored data.
    static std::optional<QJsonValue> objectFromData(const QByteArray &data);
    // The stored data as it is, for readers that need it.
    std::optional<QByteArray> data() const;
    void save(const QJsonValue &object);
    // Deletes the object by removing the whole suite.
    void remove();

private:
    QString m_identifier;
};
