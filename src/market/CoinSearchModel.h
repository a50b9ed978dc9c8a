#pragma once

#include "platform/FuzzyMatcher.h"
#include "platform/JsonMap.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <array>
#include <memory>
#include <optional>

// One entry of the coin catalogue, the unit of the fuzzy search. Entries are shared: the
// catalogue, the search results and their wrappers hold the same objects. Entries are equal when
// their ids are, while the hash covers name and symbol: equal entries may hash differently, so
// they must not be keys of a hashed container.
//
// The catalogue holds some 15,000 entries for the life of the program, so an entry is compact:
// its texts are one UTF-8 block, and the entries of a catalogue share one block for all of them
// (each entry's pointer keeps that block alive). The fields are read through their accessors.
class CoinSearchModel final {
public:
    struct Fields {
        std::optional<QString> id;
        std::optional<QString> symbol;
        std::optional<QString> name;
        std::optional<qint64> market_cap_rank;
        std::optional<QString> thumb;
        std::optional<QString> large;

        bool operator==(const Fields &) const = default;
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
    // block); nothing when the body is not JSON or "coins" is not a list.
    static std::optional<QList<std::shared_ptr<CoinSearchModel>>>
    catalogueFromAnswer(const QByteArray &body);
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

    std::optional<QString> text(Field field) const;
    QByteArrayView utf8(Field field) const;
    void assign(const Fields &fields);
    void release();

    const char *m_texts = nullptr; // the present texts' UTF-8, one after the other
    std::array<quint32, FieldCount> m_ends{};
    qint64 m_rank = 0;
    quint8 m_present = 0; // one bit per text field, then one for the rank
    bool m_ownsTexts = false;
};

using CoinSearchModelPtr = std::shared_ptr<CoinSearchModel>;

size_t qHash(const CoinSearchModel &entry, size_t seed = 0);
