#pragma once

#include "platform/FuzzyMatcher.h"
#include "platform/JsonMap.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

// One entry of the coin catalogue, the unit of the fuzzy search. Entries are shared: the
// catalogue, the search results and their wrappers hold the same objects. Entries are equal when
// their ids are, while the hash covers name and symbol: equal entries may hash differently, so
// they must not be keys of a hashed container.
//
// The catalogue holds some 15,000 entries for the life of the program, so an entry is compact:
// its texts are one UTF-8 block, and the entries of a catalogue share one block for all of them
// (each entry's pointer keeps that block alive). The two image addresses are most of the text and
// nearly the same (the service's prefix, then one path segment apart): the large one is kept as
// what differs from the thumbnail's, and in a catalogue the thumbnail as what follows the prefix
// it shares with the catalogue's first one. The fields are read through their accessors.
class CoinSearchModel final {
public:
    struct Fields {
        std::optional<QString> id;
        std::optional<QString> symbol;
        std::optional<QString> name;
        std::optional<qint64> market_cap_rank;
        std::optional<QString> thumb;
        std::optional<QString> large;

        bool operator==(const Fields &other) const = default;
    };

    CoinSearchModel() = default;
    explicit CoinSearchModel(const Fields &fields);
    // A copy owns its texts, whatever the original shares.
    CoinSearchModel(const CoinSearchModel &other);
    CoinSearchModel &operator=(const CoinSearchModel &other);
    ~CoinSearchModel();

    std::optional<QString> id() const { return text(Id); }
    std::optional<QString> symbol() const { return text(Symbol); }
    std::optional<QString> name() const { return text(Name); }
    std::optional<qint64> market_cap_rank() const;
    std::optional<QString> thumb() const { return text(Thumb); }
    std::optional<QString> large() const { return text(Large); }
    Fields fields() const;

    static std::shared_ptr<CoinSearchModel> fromJson(const JsonMap &json);
    // Maps a catalogue list; nothing when the text is no list (nor a single entry).
    static std::optional<QList<std::shared_ptr<CoinSearchModel>>>
    listFromJson(const QByteArray &text);
    // Maps the entries of a catalogue answer into one shared block of texts.
    static QList<std::shared_ptr<CoinSearchModel>> catalogueFromJson(const QList<JsonMap> &entries);
    // The catalogue of a search answer: its member "coins" mapped as a list (in one shared
    // block); nothing when the body is not JSON or "coins" is not a list. The answer is read
    // piece by piece, one entry at a time, so that no document of the whole is ever held.
    static std::optional<QList<std::shared_ptr<CoinSearchModel>>>
    catalogueFromAnswer(const QByteArray &body);
    // The same from a document of the whole answer: what the piecewise reading falls back to
    // for a text it is not sure of, and gives the same catalogue as.
    static std::optional<QList<std::shared_ptr<CoinSearchModel>>>
    catalogueFromDocument(const QByteArray &body);
    void readJSON(const JsonMap &json);

    // The catalogue's search texts, folded once: the symbol, then the name, weight 0.5 each.
    static FuzzyMatcher::Index searchIndex(const FuzzyMatcher &matcher,
                                           const QList<std::shared_ptr<CoinSearchModel>> &entries);

    // The JSON coding: present fields only; decoding fails on a member of the wrong type.
    QJsonObject toJson() const;
    static std::optional<std::shared_ptr<CoinSearchModel>> fromStoredJson(const QJsonValue &value);

    // Heap bytes the texts of one entry take when it owns them (for the memory figures).
    qsizetype textBytes() const;

    bool operator==(const CoinSearchModel &other) const;

private:
    enum Field : quint8 { Id, Symbol, Name, Thumb, Large, FieldCount };
    struct Block;

    // Maps count entries into one shared block; next(i, fields) gives the i-th entry's fields
    // and may refuse (then nothing is made).
    static std::optional<QList<std::shared_ptr<CoinSearchModel>>>
    catalogue(qsizetype count, const std::function<bool(qsizetype, Fields &)> &next);

    std::optional<QString> text(Field field) const;
    // The stored bytes of a field: for the thumbnail what follows the shared prefix, for the large
    // address what differs from the thumbnail.
    QByteArrayView utf8(Field field) const;
    // The whole UTF-8 of an image address.
    QByteArray imageUtf8(Field field) const;
    // Sets the fields, appending their stored bytes to texts (where this entry's texts start);
    // the thumbnail is stored after what it shares with base.
    void store(const Fields &fields, QByteArrayView base, QByteArray &texts);
    void assign(const Fields &fields);
    void release();

    const char *m_texts = nullptr; // the present texts' UTF-8, one after the other
    const char *m_base = nullptr;  // the catalogue's shared start of the thumbnail addresses
    std::array<quint32, FieldCount> m_ends{};
    qint64 m_rank = 0;
    quint16 m_thumbBase = 0;  // bytes of the thumbnail taken from m_base
    quint16 m_largeStart = 0; // bytes of the large address equal to the thumbnail's first ones
    quint16 m_largeEnd = 0;   // and to its last ones
    quint8 m_present = 0;     // one bit per text field, then one for the rank
    bool m_ownsTexts = false;
};

using CoinSearchModelPtr = std::shared_ptr<CoinSearchModel>;

size_t qHash(const CoinSearchModel &entry, size_t seed = 0);
