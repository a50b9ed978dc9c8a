/*
 * Maps the market-data service's exchange-list entries into Exchange records, and gives each
 * record a stored JSON form, a debug text and a hash. readJSON reads a service entry and then
 * replaces `url` by id from the record's own errorURL table. fromStoredJson reads the form that
 * toJson writes and is strict: a member of the wrong type fails the whole record, and the stored
 * table is taken as it is rather than applied. Both read paths pass names, countries and
 * descriptions through ShownText::clean, so stored and fresh records show the same text.
 */
#include "market/Exchange.h"

#include "market/RecordHash.h"
#include "platform/Log.h"
#include "platform/ShownText.h"
#include "platform/StrictJsonReader.h"

#include <QJsonArray>
#include <QStringList>

#include <charconv>
#include <cmath>

namespace {

const QString kErrorUrl = QStringLiteral("errorURL");
const QString kId = QStringLiteral("id");
const QString kName = QStringLiteral("name");
const QString kYear = QStringLiteral("year_established");
const QString kCountry = QStringLiteral("country");
const QString kDescription = QStringLiteral("description");
const QString kUrl = QStringLiteral("url");
const QString kImage = QStringLiteral("image");
const QString kIncentive = QStringLiteral("has_trading_incentive");
const QString kTrustScore = QStringLiteral("trust_score");
const QString kTrustRank = QStringLiteral("trust_score_rank");
const QString kVolume = QStringLiteral("trade_volume_24h_btc");
const QString kVolumeNormalized = QStringLiteral("trade_volume_24h_btc_normalized");

// A float as the JSON number of its shortest decimal form (0.1f is written 0.1, not
// 0.10000000149011612).
QJsonValue floatValue(float value) {
    // 32 characters hold any float's shortest form, sign and exponent included.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QByteArray(buffer, result.ptr - buffer).toDouble();
}

// Writes nil or Optional(value); floats get nine significant digits, which is enough to tell any
// two floats apart.
template<typename T>
QString debugOptional(const std::optional<T> &value) {
    if (!value)
        return QStringLiteral("nil");
    if constexpr (std::is_same_v<T, QString>)
        // Texts from the service, each cut as every logged outside text is.
        return QStringLiteral("Optional(\"%1\")").arg(Log::excerpt(*value));
    else if constexpr (std::is_same_v<T, bool>)
        return QStringLiteral("Optional(%1)")
            .arg(*value ? QStringLiteral("true") : QStringLiteral("false"));
    else if constexpr (std::is_same_v<T, float>)
        return QStringLiteral("Optional(%1)").arg(double(*value), 0, 'g', 9);
    else
        return QStringLiteral("Optional(%1)").arg(*value);
}

} // namespace

// Built once, on the first call; every new record copies it through errorURL's member initializer,
// so a record read from the service carries the table into its stored form.
const QMap<QString, QString> &Exchange::builtInErrorUrls() {
    static const QMap<QString, QString> table{
        {QStringLiteral("gemini"), QStringLiteral("https://www.gemini.com")},
        {QStringLiteral("kraken"), QStringLiteral("https://www.kraken.com")},
    };
    return table;
}

// The record starts with the built-in table, so readJSON's override uses that table.
Exchange Exchange::fromJson(const JsonMap &json) {
    Exchange exchange;
    exchange.readJSON(json);
    return exchange;
}

// Each element of the list goes through fromJson.
std::optional<QList<Exchange>> Exchange::listFromJson(const QByteArray &text) {
    return mapJsonList<Exchange>(text, &Exchange::fromJson);
}

void Exchange::readJSON(const JsonMap &json) {
    id = json.text(kId);
    // Shown in the settings: without characters that cut or reorder them.
    name = ShownText::clean(json.text(kName));
    // Each field is read on its own, so a field that is missing leaves only that member empty.
    year_established = json.int64(kYear);
    country = ShownText::clean(json.text(kCountry));
    description = ShownText::clean(json.text(kDescription), ShownText::Lines::Kept);
    url = json.text(kUrl);
    image = json.text(kImage);
    has_trading_incentive = json.boolean(kIncentive);
    trust_score = json.int64(kTrustScore);
    trust_score_rank = json.int64(kTrustRank);
    trade_volume_24h_btc = json.float32(kVolume);
    trade_volume_24h_btc_normalized = json.float32(kVolumeNormalized);

    // An entry without id matches no entry of the table.
    if (id) {
        // The lookup uses this record's table: an entry whose id is a key of the table gets the
        // table's address in place of the one the service listed.
        const auto it = errorURL.constFind(*id);
        if (it != errorURL.cend())
            url = it.value();
    }
}

// The table goes out even when it is empty, because fromStoredJson rejects a record that has no
// "errorURL" object.
QJsonObject Exchange::toJson() const {
    QJsonObject table;
    for (auto it = errorURL.cbegin(); it != errorURL.cend(); ++it)
        table.insert(it.key(), it.value());
    QJsonObject object;
    object.insert(kErrorUrl, table);
    const auto putText = [&](const QString &key, const std::optional<QString> &v) {
        if (v)
            object.insert(key, *v);
    };
    const auto putInteger = [&](const QString &key, const std::optional<qint64> &v) {
        if (v)
            object.insert(key, *v);
    };
    // JSON has no infinities: a volume beyond the float range (mapped as infinite) is left out
    // rather than making the record unstorable.
    const auto putFloat = [&](const QString &key, const std::optional<float> &v) {
        if (v && std::isfinite(*v))
            object.insert(key, floatValue(*v));
    };
    putText(kId, id);
    putText(kName, name);
    putInteger(kYear, year_established);
    putText(kCountry, country);
    putText(kDescription, description);
    putText(kUrl, url);
    putText(kImage, image);
    // Written as a JSON boolean and only when present, the same as the helpers do for the other
    // members.
    if (has_trading_incentive)
        object.insert(kIncentive, *has_trading_incentive);
    putInteger(kTrustScore, trust_score);
    putInteger(kTrustRank, trust_score_rank);
    putFloat(kVolume, trade_volume_24h_btc);
    putFloat(kVolumeNormalized, trade_volume_24h_btc_normalized);
    return object;
}

// Returns nothing when the value is not an object, when "errorURL" is not an object, or when any
// table value is not a string.
std::optional<Exchange> Exchange::fromStoredJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue table = object.value(kErrorUrl);
    if (!table.isObject())
        return std::nullopt;
    Exchange exchange;
    // The default table is dropped so that only the stored entries remain; a stored empty object
    // gives an empty table.
    exchange.errorURL.clear();
    const QJsonObject tableObject = table.toObject();
    for (auto it = tableObject.begin(); it != tableObject.end(); ++it) {
        // One value that is not a string rejects the whole record, not just that entry.
        if (!it.value().isString())
            return std::nullopt;
        exchange.errorURL.insert(it.key(), it.value().toString());
    }
    // Every field is read before failed() is checked once at the end.
    StrictJsonReader reader(object);
    exchange.id = reader.text(kId);
    exchange.name = ShownText::clean(reader.text(kName));
    exchange.year_established = reader.integer(kYear);
    exchange.country = ShownText::clean(reader.text(kCountry));
    exchange.description = ShownText::clean(reader.text(kDescription), ShownText::Lines::Kept);
    exchange.url = reader.text(kUrl);
    exchange.image = reader.text(kImage);
    exchange.has_trading_incentive = reader.boolean(kIncentive);
    exchange.trust_score = reader.integer(kTrustScore);
    exchange.trust_score_rank = reader.integer(kTrustRank);
    exchange.trade_volume_24h_btc = reader.float32(kVolume);
    exchange.trade_volume_24h_btc_normalized = reader.float32(kVolumeNormalized);
    if (reader.failed())
        return std::nullopt;
    return exchange;
}

// Nothing happens without a url or an opener.
void Exchange::open(UrlOpener *opener) const {
    if (!url || !opener)
        return;
    // StrictMode makes a malformed address invalid instead of being repaired, so outsideLink sees
    // it as it was written.
    const QUrl address(*url, QUrl::StrictMode);
    // Only web and mail addresses from the service are handed to the desktop.
    if (const std::optional<QUrl> target = UrlOpener::outsideLink(address))
        opener->open(*target);
}

// An empty table is written as [:]; a table mapping "a" to "b" gives errorURL: ["a": "b"]. Table
// entries are not cut the way the service texts are.
QString Exchange::debugDescription() const {
    QStringList table;
    for (auto it = errorURL.cbegin(); it != errorURL.cend(); ++it)
        table.append(QStringLiteral("\"%1\": \"%2\"").arg(it.key(), it.value()));
    QStringList fields;
    fields << QStringLiteral("errorURL: [%1]")
                  .arg(table.isEmpty() ? QStringLiteral(":") : table.join(QStringLiteral(", ")))
           << QStringLiteral("id: ") + debugOptional(id)
           << QStringLiteral("name: ") + debugOptional(name)
           << QStringLiteral("year_established: ") + debugOptional(year_established)
           << QStringLiteral("country: ") + debugOptional(country)
           << QStringLiteral("description: ") + debugOptional(description)
           << QStringLiteral("url: ") + debugOptional(url)
           << QStringLiteral("image: ") + debugOptional(image)
           << QStringLiteral("has_trading_incentive: ") + debugOptional(has_trading_incentive)
           << QStringLiteral("trust_score: ") + debugOptional(trust_score)
           << QStringLiteral("trust_score_rank: ") + debugOptional(trust_score_rank)
           << QStringLiteral("trade_volume_24h_btc: ") + debugOptional(trade_volume_24h_btc)
           << QStringLiteral("trade_volume_24h_btc_normalized: ") +
                  debugOptional(trade_volume_24h_btc_normalized);
    return QStringLiteral("Exchange(%1)").arg(fields.join(QStringLiteral(", ")));
}

// Every field goes into the hash, the table included, so two records that differ only in an
// unlisted field still hash differently.
size_t qHash(const Exchange &exchange, size_t seed) {
    using RecordHash::combine;
    // The table's entries in any order give the same value.
    size_t table = 0;
    // Adding the entry hashes together does not depend on their order.
    for (auto it = exchange.errorURL.cbegin(); it != exchange.errorURL.cend(); ++it)
        table += combine(combine(size_t(0), it.key()), it.value());
    // +0 and -0 are one value.
    const auto normalized = [](const std::optional<float> &v) -> std::optional<float> {
        // +0 and -0 compare equal but qHash gives them different values, so both are hashed as +0.
        if (v && *v == 0.0f)
            return 0.0f;
        return v;
    };
    // The table's sum goes in first, then the fields in declaration order; changing that order
    // changes every hash.
    seed = combine(seed, table);
    seed = combine(seed, exchange.id);
    seed = combine(seed, exchange.name);
    seed = combine(seed, exchange.year_established);
    seed = combine(seed, exchange.country);
    seed = combine(seed, exchange.description);
    seed = combine(seed, exchange.url);
    seed = combine(seed, exchange.image);
    seed = combine(seed, exchange.has_trading_incentive);
    seed = combine(seed, exchange.trust_score);
    seed = combine(seed, exchange.trust_score_rank);
    seed = combine(seed, normalized(exchange.trade_volume_24h_btc));
    seed = combine(seed, normalized(exchange.trade_volume_24h_btc_normalized));
    return seed;
}
