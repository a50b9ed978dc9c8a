#pragma once

#include "market/Exchange.h"

#include <QObject>
#include <QString>

#include <optional>

// The observable settings object. Its one property, the preferred exchange, lives in a
// single-object store of its own ("preferred_exchange"); nothing is cached, every read and write
// goes to the store.
class TickerSettings final : public QObject {
    Q_OBJECT

public:
    static inline const QString storeIdentifier = QStringLiteral("preferred_exchange");

    explicit TickerSettings(QObject *parent = nullptr);

    static TickerSettings *shared();

    // The stored exchange; nothing when none is stored or the stored data does not decode.
    std::optional<Exchange> preferredExchange() const;
    // Stores the exchange (or, with nothing, removes the whole suite), then signals a change.
    void setPreferredExchange(const std::optional<Exchange> &exchange);

Q_SIGNALS:
    // After every write of the preferred exchange, synchronously: a slot that reads the property
    // here already sees the new value (the opposite of the data center's signal of this name).
    // Views watch it through a RefreshCoalescer, which reads after either.
    void objectWillChange();
};
