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
class CoinSearchModel final {
public:
    CoinSearchModel() = default;

    std::optional<QString> id;
    std::optional<QString> symbol;
    std::optional<QString> name;
    std::optional<qint64> market_cap_rank;
    std::optional<QString> thumb;
    std::optional<QString> large;

    static std::shared_ptr<CoinSearchModel> fromJson(const JsonMap &json);
    // Maps a catalogue list; nothing when the text is no list (nor a single entry).
    static std::optional<QList<std::shared_ptr<CoinSearchModel>>>
    listFromJson(const QByteArray &text);
    // The catalogue of a search answer: its member "coins" mapped as a list; nothing when the
    // body is not JSON or "coins" is not a list.
    static std::optional<QList<std::shared_ptr<CoinSearchModel>>>
    catalogueFromAnswer(const QByteArray &body);
    void readJSON(const JsonMap &json);

    // The properties the fuzzy search looks at: the symbol, then the name, weight 0.5 each.
    std::array<FuzzyProperty, 2> searchableProperties() const;

    // The JSON coding: present fields only; decoding fails on a member of the wrong type.
    QJsonObject toJson() const;
    static std::optional<std::shared_ptr<CoinSearchModel>> fromStoredJson(const QJsonValue &value);

    bool operator==(const CoinSearchModel &other) const { return id == other.id; }
};

using CoinSearchModelPtr = std::shared_ptr<CoinSearchModel>;

size_t qHash(const CoinSearchModel &entry, size_t seed = 0);
