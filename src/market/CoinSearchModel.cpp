#include "market/CoinSearchModel.h"

#include "market/RecordHash.h"
#include "platform/StrictJsonReader.h"

#include <cstring>
#include <vector>

namespace {

const QString kId = QStringLiteral("id");
const QString kSymbol = QStringLiteral("symbol");
const QString kName = QStringLiteral("name");
const QString kRank = QStringLiteral("market_cap_rank");
const QString kThumb = QStringLiteral("thumb");
const QString kLarge = QStringLiteral("large");

constexpr quint8 rankBit = 0x80;

} // namespace

// The entries of one mapped catalogue and the texts they point into.
struct CoinSearchModel::Block {
    std::unique_ptr<char[]> texts;
    std::vector<CoinSearchModel> entries;
};

CoinSearchModel::CoinSearchModel(const Fields &fields) {
    assign(fields);
}

CoinSearchModel::CoinSearchModel(const CoinSearchModel &other) {
    assign(other.fields());
}

CoinSearchModel &CoinSearchModel::operator=(const CoinSearchModel &other) {
    if (this != &other)
        assign(other.fields());
    return *this;
}

CoinSearchModel::~CoinSearchModel() {
    release();
}

void CoinSearchModel::release() {
    if (m_ownsTexts)
        delete[] m_texts;
    m_texts = nullptr;
    m_ownsTexts = false;
}

void CoinSearchModel::assign(const Fields &fields) {
    const std::array<const std::optional<QString> *, FieldCount> texts{
        &fields.id, &fields.symbol, &fields.name, &fields.thumb, &fields.large};
    std::array<QByteArray, FieldCount> utf8;
    quint32 size = 0;
    quint8 present = 0;
    for (int f = 0; f < FieldCount; ++f) {
        if (*texts[size_t(f)]) {
            utf8[size_t(f)] = texts[size_t(f)]->value().toUtf8();
            present |= quint8(1u << f);
        }
        size += quint32(utf8[size_t(f)].size());
        m_ends[size_t(f)] = size;
    }
    release();
    if (size > 0) {
        auto buffer = std::make_unique<char[]>(size);
        for (int f = 0; f < FieldCount; ++f) {
            const quint32 start = f == 0 ? 0 : m_ends[size_t(f - 1)];
            std::memcpy(buffer.get() + start, utf8[size_t(f)].constData(),
                        size_t(utf8[size_t(f)].size()));
        }
        m_texts = buffer.release();
        m_ownsTexts = true;
    }
    m_rank = fields.market_cap_rank.value_or(0);
    m_present = present | (fields.market_cap_rank ? rankBit : 0);
}

QByteArrayView CoinSearchModel::utf8(Field field) const {
    if (!m_texts)
        return {};
    const quint32 start = field == 0 ? 0 : m_ends[field - 1];
    return {m_texts + start, qsizetype(m_ends[field] - start)};
}

std::optional<QString> CoinSearchModel::text(Field field) const {
    if (!(m_present & (1u << field)))
        return std::nullopt;
    return QString::fromUtf8(utf8(field));
}

std::optional<qint64> CoinSearchModel::market_cap_rank() const {
    if (!(m_present & rankBit))
        return std::nullopt;
    return m_rank;
}

CoinSearchModel::Fields CoinSearchModel::fields() const {
    return {id(), symbol(), name(), market_cap_rank(), thumb(), large()};
}

qsizetype CoinSearchModel::textBytes() const {
    return m_ends[FieldCount - 1];
}

namespace {

CoinSearchModel::Fields readFields(const JsonMap &json) {
    return {json.text(kId),    json.text(kSymbol), json.text(kName),
            json.int64(kRank), json.text(kThumb),  json.text(kLarge)};
}

} // namespace

std::shared_ptr<CoinSearchModel> CoinSearchModel::fromJson(const JsonMap &json) {
    return std::make_shared<CoinSearchModel>(readFields(json));
}

std::optional<QList<CoinSearchModelPtr>> CoinSearchModel::listFromJson(const QByteArray &text) {
    return mapJsonList<CoinSearchModelPtr>(text, &CoinSearchModel::fromJson);
}

QList<CoinSearchModelPtr> CoinSearchModel::catalogueFromJson(const QList<JsonMap> &entries) {
    auto block = std::make_shared<Block>();
    block->entries.resize(size_t(entries.size()));
    // The texts go into one growing buffer first, then into a block of their exact size.
    QByteArray texts;
    std::vector<quint32> starts(size_t(entries.size()));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Fields fields = readFields(entries.at(i));
        CoinSearchModel &entry = block->entries[size_t(i)];
        starts[size_t(i)] = quint32(texts.size());
        const std::array<const std::optional<QString> *, FieldCount> values{
            &fields.id, &fields.symbol, &fields.name, &fields.thumb, &fields.large};
        quint32 size = 0;
        for (int f = 0; f < FieldCount; ++f) {
            if (*values[size_t(f)]) {
                const qsizetype before = texts.size();
                texts += values[size_t(f)]->value().toUtf8();
                size += quint32(texts.size() - before);
                entry.m_present |= quint8(1u << f);
            }
            entry.m_ends[size_t(f)] = size;
        }
        entry.m_rank = fields.market_cap_rank.value_or(0);
        if (fields.market_cap_rank)
            entry.m_present |= rankBit;
    }
    block->texts = std::make_unique<char[]>(size_t(texts.size()));
    std::memcpy(block->texts.get(), texts.constData(), size_t(texts.size()));
    texts = QByteArray();

    QList<CoinSearchModelPtr> list;
    list.reserve(entries.size());
    for (size_t i = 0; i < block->entries.size(); ++i) {
        block->entries[i].m_texts = block->texts.get() + starts[i];
        // Each entry's pointer shares the ownership of the whole block.
        list.append(CoinSearchModelPtr(block, &block->entries[i]));
    }
    return list;
}

FuzzyMatcher::Index CoinSearchModel::searchIndex(const FuzzyMatcher &matcher,
                                                 const QList<CoinSearchModelPtr> &entries) {
    FuzzyMatcher::Index index(matcher, {0.5, 0.5});
    qsizetype characters = 0;
    for (const CoinSearchModelPtr &entry : entries) {
        if (entry)
            characters += entry->utf8(Symbol).size() + entry->utf8(Name).size();
    }
    index.reserve(entries.size(), characters);
    const auto view = [](const std::optional<QString> &text) {
        return text ? std::optional<QStringView>(*text) : std::nullopt;
    };
    for (const CoinSearchModelPtr &entry : entries) {
        if (!entry) {
            index.append({std::nullopt, std::nullopt});
            continue;
        }
        const std::optional<QString> symbol = entry->symbol();
        const std::optional<QString> name = entry->name();
        index.append({view(symbol), view(name)});
    }
    index.squeeze();
    return index;
}

void CoinSearchModel::readJSON(const JsonMap &json) {
    assign(readFields(json));
}

QJsonObject CoinSearchModel::toJson() const {
    QJsonObject object;
    const Fields values = fields();
    if (values.id)
        object.insert(kId, *values.id);
    if (values.symbol)
        object.insert(kSymbol, *values.symbol);
    if (values.name)
        object.insert(kName, *values.name);
    if (values.market_cap_rank)
        object.insert(kRank, *values.market_cap_rank);
    if (values.thumb)
        object.insert(kThumb, *values.thumb);
    if (values.large)
        object.insert(kLarge, *values.large);
    return object;
}

std::optional<CoinSearchModelPtr> CoinSearchModel::fromStoredJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    StrictJsonReader reader(value.toObject());
    Fields values;
    values.id = reader.text(kId);
    values.symbol = reader.text(kSymbol);
    values.name = reader.text(kName);
    values.market_cap_rank = reader.integer(kRank);
    values.thumb = reader.text(kThumb);
    values.large = reader.text(kLarge);
    if (reader.failed())
        return std::nullopt;
    return std::make_shared<CoinSearchModel>(values);
}

bool CoinSearchModel::operator==(const CoinSearchModel &other) const {
    const bool hasId = m_present & (1u << Id);
    if (hasId != bool(other.m_present & (1u << Id)))
        return false;
    return !hasId || utf8(Id) == other.utf8(Id);
}

size_t qHash(const CoinSearchModel &entry, size_t seed) {
    seed = RecordHash::combine(seed, entry.name());
    return RecordHash::combine(seed, entry.symbol());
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
    return catalogueFromJson(*JsonMap::entries(coins));
}
