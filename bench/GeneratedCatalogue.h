#pragma once

// The generated catalogue the search benchmarks share.
#include "market/CoinSearchModel.h"
#include "market/DataCenter.h"
#include "platform/FuzzyMatcher.h"

#include <benchmark/benchmark.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <random>

// Symbols of 2 to 6 characters and names of one to three words, with the words and suffixes
// that catalogue names are made of, in a fixed pseudo-random order.
inline QList<CoinSearchModelPtr> makeCatalogue(int size) {
    static const QStringList syllables{"bit", "eth", "doge", "sol",   "ka",  "lu", "nex", "ter",
                                       "mo",  "ra",  "zen",  "chain", "fi",  "ve", "xo",  "pan",
                                       "cro", "ada", "shi",  "ba",    "ton", "li", "qu",  "mi"};
    static const QStringList suffixes{"",          "",         "",     " Token",   " Coin",
                                      " Protocol", " Finance", " Inu", " Network", " Swap",
                                      " DAO",      " Wrapped", " Dog", " Classic"};
    std::mt19937 random(20240611);
    const auto pick = [&](const QStringList &from) { return from.at(int(random() % from.size())); };
    QList<CoinSearchModelPtr> catalogue;
    catalogue.reserve(size);
    for (int i = 0; i < size; ++i) {
        QString word;
        const int parts = 1 + int(random() % 3);
        for (int p = 0; p < parts; ++p)
            word += pick(syllables);
        word[0] = word[0].toUpper();
        QString name = word;
        if (random() % 4 == 0) {
            QString second = pick(syllables) + pick(syllables);
            second[0] = second[0].toUpper();
            name += QLatin1Char(' ') + second;
        }
        name += pick(suffixes);
        const int symbolLength = 2 + int(random() % 5);
        QString symbol;
        for (int s = 0; s < symbolLength; ++s)
            symbol += QChar(u'A' + char16_t(random() % 26));

        CoinSearchModel::Fields fields;
        fields.id = name.toLower().replace(QLatin1Char(' '), QLatin1Char('-')) + QString::number(i);
        fields.symbol = symbol;
        fields.name = name;
        fields.market_cap_rank = i + 1;
        catalogue.append(std::make_shared<CoinSearchModel>(fields));
    }
    return catalogue;
}

// The matcher alone over a catalogue, as the data center runs it: the search and the matched
// entries in order. Reports the number of results.
inline void runMatcher(benchmark::State &state, const QString &query,
                       const QList<CoinSearchModelPtr> &entries) {
    const FuzzyMatcher matcher(DataCenter::searchMatcherOptions());
    const FuzzyMatcher::Index index = CoinSearchModel::searchIndex(matcher, entries);
    qsizetype found = 0;
    for (auto _ : state) {
        const QList<FuzzyResult> results = matcher.search(query, index);
        QList<CoinSearchModelPtr> matched;
        matched.reserve(results.size());
        for (const FuzzyResult &result : results)
            matched.append(entries.at(result.index));
        found = matched.size();
        benchmark::DoNotOptimize(matched);
    }
    state.counters["results"] = double(found);
}
