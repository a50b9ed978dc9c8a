#pragma once

#include "platform/Cancellable.h"
#include "platform/DefaultsStore.h"

#include <QObject>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <vector>

namespace SettingsKeyDetail {

// The stored value when it has the key's type, else nothing.
template<typename T>
std::optional<T> fromVariant(const QVariant &v);

template<>
inline std::optional<bool> fromVariant<bool>(const QVariant &v) {
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    return std::nullopt;
}

template<>
inline std::optional<qint64> fromVariant<qint64>(const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return v.toLongLong();
    default:
        return std::nullopt;
    }
}

template<>
inline std::optional<QString> fromVariant<QString>(const QVariant &v) {
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    return std::nullopt;
}

template<>
inline std::optional<QStringList> fromVariant<QStringList>(const QVariant &v) {
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList();
    return std::nullopt;
}

} // namespace SettingsKeyDetail

// Anything that names one key of a store: what a change publisher over several keys takes.
class AnySettingsKey {
public:
    AnySettingsKey(QString name, DefaultsStore *store)
        : m_name(std::move(name))
        , m_store(store) {}
    virtual ~AnySettingsKey() = default;

    const QString &name() const { return m_name; }
    DefaultsStore *store() const { return m_store; }

    // Removes the stored value: reads return the default again.
    void reset() const { m_store->remove(m_name); }

    // Emits an event without value after each write of any of the keys; with `initial`, once at
    // once as well.
    [[nodiscard]] static Cancellable subscribeAll(const std::vector<const AnySettingsKey *> &keys,
                                                  const std::function<void()> &handler,
                                                  bool initial = false) {
        std::vector<QMetaObject::Connection> connections;
        for (const AnySettingsKey *key : keys) {
            const QString name = key->name();
            connections.push_back(QObject::connect(key->store(), &DefaultsStore::changed,
                                                   key->store(), [name, handler](const QString &k) {
                                                       if (k == name)
                                                           handler();
                                                   }));
        }
        if (initial)
            handler();
        return Cancellable([connections] {
            for (const auto &c : connections)
                QObject::disconnect(c);
        });
    }

private:
    QString m_name;
    DefaultsStore *m_store;
};

// A typed settings key: a key text, a default registered with the store, typed reads and writes,
// and change publishers.
template<typename T>
class SettingsKey final : public AnySettingsKey {
public:
    SettingsKey(const QString &name, T defaultValue,
                DefaultsStore *store = DefaultsStore::standard())
        : AnySettingsKey(name, store)
        , m_default(std::move(defaultValue)) {
        store->registerDefaults({{name, QVariant::fromValue(m_default)}});
    }

    const T &defaultValue() const { return m_default; }

    T value() const {
        return SettingsKeyDetail::fromVariant<T>(store()->storedValue(name())).value_or(m_default);
    }
    T operator()() const { return value(); }

    void setValue(const T &value) const { store()->setValue(name(), QVariant::fromValue(value)); }

    // The handler gets the new value after each write of the key; with `initial`, also once at
    // once with the current value.
    [[nodiscard]] Cancellable subscribe(std::function<void(const T &)> handler,
                                        bool initial = false) const {
        const SettingsKey *self = this;
        const QMetaObject::Connection c = QObject::connect(
            store(), &DefaultsStore::changed, store(), [self, handler](const QString &key) {
                if (key == self->name())
                    handler(self->value());
            });
        if (initial)
            handler(value());
        return Cancellable([c] { QObject::disconnect(c); });
    }

private:
    T m_default;
};
