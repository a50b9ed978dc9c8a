/*
 * Keeps one JSON value in a defaults suite named by the identifier, wrapped as {"object": value}
 * under a single key. object() goes through data(), which accepts only a byte-array value, and
 * then through objectFromData(), which parses the wrapper and takes out its member. save() writes
 * the wrapper as compact JSON, and remove() clears the entire suite.
 */
#include "platform/SingleObjectStore.h"

#include "platform/DefaultsStore.h"
#include "platform/JsonMap.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString objectMember = QStringLiteral("object");

} // namespace

SingleObjectStore::SingleObjectStore(QString identifier)
    : m_identifier(std::move(identifier)) {}

QString SingleObjectStore::key() const {
    return m_identifier + QStringLiteral("-single-object");
}

DefaultsStore *SingleObjectStore::suite() const {
    return DefaultsStore::suite(m_identifier);
}

std::optional<QByteArray> SingleObjectStore::data() const {
    const QVariant stored = suite()->storedValue(key());
    // A value stored under the key with any other type counts as nothing stored.
    if (stored.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return stored.toByteArray();
}

std::optional<QJsonValue> SingleObjectStore::object() const {
    const std::optional<QByteArray> bytes = data();
    if (!bytes)
        return std::nullopt;
    return objectFromData(*bytes);
}

std::optional<QJsonValue> SingleObjectStore::objectFromData(const QByteArray &data) {
    const std::optional<JsonMap> document = JsonMap::parseObject(data);
    if (!document)
        return std::nullopt;
    const QJsonObject wrapper = document->root().toObject();
    // A member that holds null is returned as a null value, not as nothing.
    if (!wrapper.contains(objectMember))
        return std::nullopt;
    return wrapper.value(objectMember);
}

void SingleObjectStore::save(const QJsonValue &object) {
    const QJsonObject wrapper{{objectMember, object}};
    suite()->setValue(key(), QJsonDocument(wrapper).toJson(QJsonDocument::Compact));
}

void SingleObjectStore::remove() {
    suite()->clear();
}
