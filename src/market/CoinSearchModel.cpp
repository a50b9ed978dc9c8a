#include "market/CoinSearchModel.h"

#include "market/RecordHash.h"
#include "platform/StrictJsonReader.h"

namespace {

const QString kId = QStringLiteral("id");
const QString kSymbol = QStringLiteral("symbol");
const QString kName = QStringLiteral("name");
const QString kRank = QStringLiteral("market_cap_rank");
const QString kThumb = QStringLiteral("thumb");
const QString kLarge = QStringLiteral("large");

std::optional<QStringView> view(const std::optional<QString> &text) {
    if (!text)
        return std::nullopt;
    return QStringView(*text);
}

} // namespace

std::shared_ptr<CoinSearchModel> CoinSearchModel::fromJson(const JsonMap &json) {
    auto entry = std::make_shared<CoinSearchModel>();
    entry->readJSON(json);
    return entry;
}

std::optional<QList<CoinSearchModelPtr>> CoinSearchModel::listFromJson(const QByteArray &text) {
    return mapJsonList<CoinSearchModelPtr>(text, &CoinSearchModel::fromJson);
}

void CoinSearchModel::readJSON(const JsonMap &json) {
    id = json.text(kId);
    symbol = json.text(kSymbol);
    name = json.text(kName);
    market_cap_rank = json.int64(kRank);
    thumb = json.text(kThumb);
    large = json.text(kLarge);
}

std::array<FuzzyProperty, 2> CoinSearchModel::searchableProperties() const {
    return {FuzzyProperty{view(symbol), 0.5}, FuzzyProperty{view(name), 0.5}};
}

QJsonObject CoinSearchModel::toJson() const {
    QJsonObject object;
    if (id)
        object.insert(kId, *id);
    if (symbol)
        object.insert(kSymbol, *symbol);
    if (name)
        object.insert(kName, *name);
    if (market_cap_rank)
        object.insert(kRank, *market_cap_rank);
    if (thumb)
        object.insert(kThumb, *thumb);
    if (large)
        object.insert(kLarge, *large);
    return object;
}

std::optional<CoinSearchModelPtr> CoinSearchModel::fromStoredJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    auto entry = std::make_shared<CoinSearchModel>();
    StrictJsonReader reader(object);
    entry->id = reader.text(kId);
    entry->symbol = reader.text(kSymbol);
    entry->name = reader.text(kName);
    entry->market_cap_rank = reader.integer(kRank);
    entry->thumb = reader.text(kThumb);
    entry->large = reader.text(kLarge);
    if (reader.failed())
        return std::nullopt;
    return entry;
}

size_t qHash(const CoinSearchModel &entry, size_t seed) {
    seed = RecordHash::combine(seed, entry.name);
    return RecordHash::combine(seed, entry.symbol);
}

std::optional<QList<CoinSearchModelPtr>>
CoinSearchModel::catalogueFromAnswer(const QByteArray &body) {
    const std::optional<QJsonValue> json = JsonMap::parseValue(body);
    const QJsonValue coins = json && json->isObject()
                                 ? json->toObject().value(QStringLiteral("coins"))
                                 : QJsonValue(QJsonValue::Undefined);
    if (!coins.isArray())
        return std::nullopt;
    // The member maps as it stands (an array always gives a list): writing it back to text to
    // parse it again would change nothing.
    return mapJsonList<CoinSearchModelPtr>(JsonMap::entries(coins), &CoinSearchModel::fromJson);
}
