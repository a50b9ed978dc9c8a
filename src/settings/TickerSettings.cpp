#include "settings/TickerSettings.h"

#include "platform/Log.h"
#include "platform/SingleObjectStore.h"

#include <QJsonDocument>

TickerSettings::TickerSettings(QObject *parent)
    : QObject(parent) {}

TickerSettings *TickerSettings::shared() {
    static auto *instance = new TickerSettings;
    return instance;
}

std::optional<Exchange> TickerSettings::preferredExchange() const {
    const SingleObjectStore store(storeIdentifier);
    const std::optional<QJsonValue> object = store.object();
    if (!object)
        return std::nullopt;
    return Exchange::fromStoredJson(*object);
}

void TickerSettings::setPreferredExchange(const std::optional<Exchange> &exchange) {
    SingleObjectStore store(storeIdentifier);
    if (exchange) {
        const QJsonObject encoded = exchange->toJson();
        // Every record from the exchange list encodes; a record that does not is a bug in the
        // program, and storing half of it would lose the user's choice silently.
        if (!Exchange::fromStoredJson(encoded))
            qFatal("TickerSettings: the preferred exchange %s cannot be encoded for storage",
                   qUtf8Printable(exchange->debugDescription()));
        store.save(encoded);
        Log::plain(exchange->debugDescription());
    } else {
        store.remove();
    }
    Q_EMIT objectWillChange();
}
