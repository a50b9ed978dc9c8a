/*
 * Holds search-catalogue entries compactly. Each entry keeps its id, symbol, name and image
 * addresses as UTF-8 bytes laid end to end, with an end offset per field, a presence bit mask and
 * the market-cap rank. The thumbnail is stored without the start it shares with a base address,
 * and the large address without the start and end it shares with the thumbnail; both are rebuilt
 * on read. Entries made alone own their bytes, while catalogue entries point into one block that
 * their shared pointers keep alive. Answers are read piece by piece, falling back to parsing the
 * whole document.
 */
#include "market/CoinSearchModel.h"

#include "market/RecordHash.h"
#include "platform/JsonSlices.h"
#include "platform/ShownText.h"
#include "platform/StrictJsonReader.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

const QString kId = QStringLiteral("id");
const QString kSymbol = QStringLiteral("symbol");
const QString kName = QStringLiteral("name");
const QString kRank = QStringLiteral("market_cap_rank");
const QString kThumb = QStringLiteral("thumb");
const QString kLarge = QStringLiteral("large");
const QString kCoins = QStringLiteral("coins");

// The rank's presence bit; each text field's bit is 1 << field.
constexpr quint8 rankBit = 0x80;

// How many bytes two texts share at their start, and at their end (at most what a quint16 holds).
quint16 sharedStart(QByteArrayView a, QByteArrayView b) {
    // Capped at 0xFFFF so counts fit the quint16 offsets: "abcX" and "abcY" share 3 bytes at the
    // start, and "xyz" and "wyz" share 2 at the end.
    const auto most = std::min<qsizetype>({a.size(), b.size(), 0xFFFF});
    qsizetype n = 0;
    while (n < most && a[n] == b[n])
        ++n;
    return quint16(n);
}

quint16 sharedEnd(QByteArrayView a, QByteArrayView b) {
    const auto most = std::min<qsizetype>({a.size(), b.size(), 0xFFFF});
    qsizetype n = 0;
    while (n < most && a[a.size() - 1 - n] == b[b.size() - 1 - n])
        ++n;
    return quint16(n);
}

} // namespace

// The entries of one mapped catalogue and the texts they point into.
struct CoinSearchModel::Block {
    std::unique_ptr<char[]> texts;
    QByteArray base; // the start that the thumbnail addresses share
    // Sized once and never grown, so the entry addresses handed out in shared pointers stay put.
    std::vector<CoinSearchModel> entries;
};

CoinSearchModel::CoinSearchModel(const Fields &fields) {
    assign(fields);
}

CoinSearchModel::CoinSearchModel(const CoinSearchModel &other) {
    // A copy rebuilds its own owned bytes from the fields, so a copy of a catalogue entry does not
    // depend on the block.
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
    // Only bytes this entry allocated are freed; catalogue entries point into their block, which
    // the shared pointers free.
    if (m_ownsTexts)
        delete[] m_texts;
    m_texts = nullptr;
    m_ownsTexts = false;
}

void CoinSearchModel::store(const Fields &fields, QByteArrayView base, QByteArray &texts) {
    // Ends are offsets from where this entry's bytes begin, so many entries can store into one
    // buffer in turn.
    const qsizetype start = texts.size();
    m_present = 0;
    const auto append = [&](Field field, const std::optional<QString> &value,
                            QByteArrayView bytes) {
        if (value) {
            texts.append(bytes);
            m_present |= quint8(1u << field);
        }
        // An absent field still records an end equal to the previous one, giving it an empty slice
        // and keeping the next field's start right; only the bit marks it absent.
        m_ends[field] = quint32(texts.size() - start);
    };
    append(Id, fields.id, fields.id.value_or(QString()).toUtf8());
    append(Symbol, fields.symbol, fields.symbol.value_or(QString()).toUtf8());
    append(Name, fields.name, fields.name.value_or(QString()).toUtf8());
    const QByteArray thumb = fields.thumb.value_or(QString()).toUtf8();
    const QByteArray large = fields.large.value_or(QString()).toUtf8();
    // With base "ab/1" and thumb "ab/2", 3 bytes are shared, so only "2" is stored; an entry
    // stored alone has an empty base and stores its thumbnail whole.
    m_thumbBase = fields.thumb ? sharedStart(base, thumb) : 0;
    append(Thumb, fields.thumb, QByteArrayView(thumb).sliced(m_thumbBase));
    m_largeStart = 0;
    m_largeEnd = 0;
    // Thumb "p/thumb/q" and large "p/large/q" share a start of 2 and, measured only past that
    // start, an end of 2, leaving "large" stored; without a thumbnail the large address is stored
    // whole.
    if (fields.thumb && fields.large) {
        m_largeStart = sharedStart(thumb, large);
        m_largeEnd = sharedEnd(QByteArrayView(thumb).sliced(m_largeStart),
                               QByteArrayView(large).sliced(m_largeStart));
    }
    append(Large, fields.large,
           QByteArrayView(large).sliced(m_largeStart, large.size() - m_largeStart - m_largeEnd));
    // An absent rank is stored as 0 with its bit clear, so 0 and absent stay apart.
    m_rank = fields.market_cap_rank.value_or(0);
    if (fields.market_cap_rank)
        m_present |= rankBit;
}

void CoinSearchModel::assign(const Fields &fields) {
    QByteArray texts;
    // The new bytes are built before the old ones are released.
    store(fields, {}, texts);
    release();
    m_base = nullptr;
    // When every field is absent or empty no buffer is made, and utf8 reads the null m_texts as
    // empty.
    if (!texts.isEmpty()) {
        auto buffer = std::make_unique<char[]>(size_t(texts.size()));
        std::memcpy(buffer.get(), texts.constData(), size_t(texts.size()));
        m_texts = buffer.release();
        m_ownsTexts = true;
    }
}

QByteArrayView CoinSearchModel::utf8(Field field) const {
    if (!m_texts)
        return {};
    // Field n spans from the end of field n-1 to its own end, and the first field starts at 0.
    const quint32 start = field == 0 ? 0 : m_ends[field - 1];
    return {m_texts + start, qsizetype(m_ends[field] - start)};
}

QByteArray CoinSearchModel::imageUtf8(Field field) const {
    QByteArray thumb;
    // The thumbnail is the base's first m_thumbBase bytes plus its stored tail; a lone entry has a
    // null m_base and a prefix length of 0.
    if (m_present & (1u << Thumb)) {
        thumb.reserve(m_thumbBase + utf8(Thumb).size());
        thumb.append(QByteArrayView(m_base, m_thumbBase));
        thumb.append(utf8(Thumb));
    }
    if (field == Thumb)
        return thumb;
    // The large address puts the thumbnail's first m_largeStart and last m_largeEnd bytes around
    // its stored middle; without a thumbnail both counts are 0.
    QByteArray large;
    large.reserve(m_largeStart + utf8(Large).size() + m_largeEnd);
    large.append(QByteArrayView(thumb).first(m_largeStart));
    large.append(utf8(Large));
    large.append(QByteArrayView(thumb).last(m_largeEnd));
    return large;
}

std::optional<QString> CoinSearchModel::text(Field field) const {
    // The presence bit, not the byte count, tells an absent field from an empty text.
    if (!(m_present & (1u << field)))
        return std::nullopt;
    if (field == Thumb || field == Large)
        return QString::fromUtf8(imageUtf8(field));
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
    // The last field's end offset is the total of the entry's bytes.
    return m_ends[FieldCount - 1];
}

namespace {

CoinSearchModel::Fields readFields(const JsonMap &json) {
    // Symbol and name are shown: without characters that cut or reorder them.
    return {json.text(kId),
            ShownText::clean(json.text(kSymbol)),
            ShownText::clean(json.text(kName)),
            json.int64(kRank),
            json.text(kThumb),
            json.text(kLarge)};
}

} // namespace

std::shared_ptr<CoinSearchModel> CoinSearchModel::fromJson(const JsonMap &json) {
    return std::make_shared<CoinSearchModel>(readFields(json));
}

std::optional<QList<CoinSearchModelPtr>> CoinSearchModel::listFromJson(const QByteArray &text) {
    return mapJsonList<CoinSearchModelPtr>(text, &CoinSearchModel::fromJson);
}

std::optional<QList<CoinSearchModelPtr>>
CoinSearchModel::catalogue(qsizetype count, const std::function<bool(qsizetype, Fields &)> &next) {
    auto block = std::make_shared<Block>();
    block->entries.resize(size_t(count));
    // The texts go into one growing buffer first, then into a block of their exact size.
    QByteArray texts;
    std::vector<quint32> starts(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i) {
        Fields fields;
        // A refusal from next drops the whole block and gives nothing.
        if (!next(i, fields))
            return std::nullopt;
        if (fields.thumb && block->base.isEmpty())
            block->base = fields.thumb->toUtf8().left(0xFFFF);
        // Starts are kept as offsets because the growing buffer may move; pointers are set only
        // once the final block exists.
        starts[size_t(i)] = quint32(texts.size());
        block->entries[size_t(i)].store(fields, block->base, texts);
    }
    // The exact-size copy lets the growing buffer and its spare capacity be dropped.
    block->texts = std::make_unique<char[]>(size_t(texts.size()));
    std::memcpy(block->texts.get(), texts.constData(), size_t(texts.size()));
    texts = QByteArray();

    QList<CoinSearchModelPtr> list;
    list.reserve(count);
    for (size_t i = 0; i < block->entries.size(); ++i) {
        block->entries[i].m_texts = block->texts.get() + starts[i];
        block->entries[i].m_base = block->base.constData();
        // Each entry's pointer shares the ownership of the whole block.
        list.append(CoinSearchModelPtr(block, &block->entries[i]));
    }
    return list;
}

QList<CoinSearchModelPtr> CoinSearchModel::catalogueFromJson(const QList<JsonMap> &entries) {
    // The callback never refuses, so catalogue always yields a list here.
    return *catalogue(entries.size(), [&entries](qsizetype i, Fields &fields) {
        fields = readFields(entries.at(i));
        return true;
    });
}

FuzzyMatcher::Index CoinSearchModel::searchIndex(const FuzzyMatcher &matcher,
                                                 const QList<CoinSearchModelPtr> &entries) {
    FuzzyMatcher::Index index(matcher, {0.5, 0.5});
    qsizetype characters = 0;
    for (const CoinSearchModelPtr &entry : entries) {
        // The symbol and name byte totals reserve the index's text room before any append.
        if (entry)
            characters += entry->utf8(Symbol).size() + entry->utf8(Name).size();
    }
    index.reserve(entries.size(), characters);
    const auto view = [](const std::optional<QString> &text) {
        return text ? std::optional<QStringView>(*text) : std::nullopt;
    };
    for (const CoinSearchModelPtr &entry : entries) {
        // A null entry still takes a slot with neither text, so index positions stay aligned with
        // the list.
        if (!entry) {
            index.append({std::nullopt, std::nullopt});
            continue;
        }
        // The texts are held in locals because the views passed to append point into them.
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
    // Absent fields are left out of the object rather than written as null.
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
    values.symbol = ShownText::clean(reader.text(kSymbol));
    values.name = ShownText::clean(reader.text(kName));
    values.market_cap_rank = reader.integer(kRank);
    values.thumb = reader.text(kThumb);
    values.large = reader.text(kLarge);
    // Once the reader reports a failure, the stored entry gives nothing rather than a partial
    // record.
    if (reader.failed())
        return std::nullopt;
    return std::make_shared<CoinSearchModel>(values);
}

bool CoinSearchModel::operator==(const CoinSearchModel &other) const {
    // Equality is by id alone: two entries without an id are equal, and an entry with an id never
    // equals one without.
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
    // Piece by piece: the elements of "coins" are found in the text and parsed one at a time
    // (a document of the whole answer takes twice its size again).
    const std::optional<QByteArrayView> coins = JsonSlices::member(body, kCoins);
    const std::optional<QList<QByteArrayView>> pieces =
        coins ? JsonSlices::elements(*coins) : std::nullopt;
    if (pieces) {
        // Only objects are entries; a valid piece is an object exactly when it starts as one.
        QList<QByteArrayView> objects;
        bool valid = true;
        for (const QByteArrayView piece : *pieces) {
            // Non-object pieces are still parsed, so a malformed element sends the answer to the
            // whole-document path instead of being skipped.
            if (piece.startsWith('{'))
                objects.append(piece);
            else
                valid = valid && JsonSlices::parse(piece);
        }
        // An object piece that fails to parse also makes catalogue give nothing, so the whole
        // document decides.
        std::optional<QList<CoinSearchModelPtr>> list =
            valid ? catalogue(objects.size(),
                              [&objects](qsizetype i, Fields &fields) {
                                  const std::optional<QJsonValue> entry =
                                      JsonSlices::parse(objects.at(i));
                                  if (!entry)
                                      return false;
                                  fields = readFields(JsonMap(*entry));
                                  return true;
                              })
                  : std::nullopt;
        if (list)
            return list;
    }
    // A text the pieces could not vouch for: the whole document decides.
    return catalogueFromDocument(body);
}

std::optional<QList<CoinSearchModelPtr>>
CoinSearchModel::catalogueFromDocument(const QByteArray &body) {
    const std::optional<QJsonValue> json = JsonMap::parseValue(body);
    // A parse failure, a non-object answer or a coins member that is not an array all give
    // nothing.
    const QJsonValue coins = json && json->isObject() ? json->toObject().value(kCoins)
                                                      : QJsonValue(QJsonValue::Undefined);
    if (!coins.isArray())
        return std::nullopt;
    // The member maps as it stands (an array always gives a list): writing it back to text to
    // parse it again would change nothing.
    return catalogueFromJson(*JsonMap::entries(coins));
}
