/*
 * Builds a compact JSON catalogue answer with a "coins" array of `size` generated entries and
 * empty "exchanges" and "categories" arrays. Every name, symbol and id comes from one seeded
 * generator, so the same size and seed always give the same bytes. Each entry draws its random
 * values in a fixed order: syllable count, syllables, suffix, symbol length, then symbol letters.
 * Ids stay unique because each ends in the entry's index.
 */
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <random>

// A catalogue answer of the market-data service's shape, with as many generated entries as asked:
// ids, names and symbols made of common syllables, ranks (absent for most entries, as in the real
// catalogue), and thumbnail and large-image addresses.
inline QByteArray catalogueAnswer(int size, quint32 seed = 20240611) {
    // Names are built from these syllables, one to three per name.
    static const QStringList syllables{
        QStringLiteral("bit"), QStringLiteral("eth"), QStringLiteral("doge"),
        QStringLiteral("sol"), QStringLiteral("ka"),  QStringLiteral("lu"),
        QStringLiteral("nex"), QStringLiteral("ter"), QStringLiteral("mo"),
        QStringLiteral("ra"),  QStringLiteral("zen"), QStringLiteral("chain"),
        QStringLiteral("fi"),  QStringLiteral("ve"),  QStringLiteral("xo"),
        QStringLiteral("pan")};
    static const QStringList suffixes{QString(),
                                      QString(),
                                      QStringLiteral(" Token"),
                                      QStringLiteral(" Coin"),
                                      QStringLiteral(" Protocol"),
                                      QStringLiteral(" Finance"),
                                      QStringLiteral(" Inu"),
                                      QStringLiteral(" Network")};
    // Each entry's draws come after those of the entries before it, so reordering or adding a
    // random() call changes every later entry.
    std::mt19937 random(seed);
    const auto pick = [&](const QStringList &from) { return from.at(int(random() % from.size())); };
    QJsonArray coins;
    for (int i = 0; i < size; ++i) {
        QString name;
        // Gives 1 to 3 syllables, e.g. random() % 3 == 2 gives three.
        const int parts = 1 + int(random() % 3);
        for (int p = 0; p < parts; ++p)
            name += pick(syllables);
        // Never out of range, because the name has at least one syllable.
        name[0] = name[0].toUpper();
        name += pick(suffixes);
        QString symbol;
        // Symbols are 2 to 5 uppercase letters.
        const int symbolLength = 2 + int(random() % 4);
        for (int s = 0; s < symbolLength; ++s)
            symbol += QChar(u'A' + char16_t(random() % 26));
        // Lowercases the name, turns spaces into hyphens and appends the index, e.g. "Solka Token"
        // at index 4 becomes "solka-token-4".
        const QString id = name.toLower().replace(QLatin1Char(' '), QLatin1Char('-')) +
                           QLatin1Char('-') + QString::number(i);
        // Image folders are numbered from 1, one per entry.
        const QString images =
            QStringLiteral("https://assets.example.com/coins/images/%1/").arg(i + 1);
        QJsonObject entry{{QStringLiteral("id"), id},
                          {QStringLiteral("name"), name},
                          {QStringLiteral("api_symbol"), id},
                          {QStringLiteral("symbol"), symbol},
                          {QStringLiteral("thumb"),
                           images + QStringLiteral("thumb/") + id + QStringLiteral(".png")},
                          {QStringLiteral("large"),
                           images + QStringLiteral("large/") + id + QStringLiteral(".png")}};
        // Ranks 1 to 3000 go to the first 3000 entries and the rest get null, so for size 3000 or
        // less every entry is ranked.
        entry.insert(QStringLiteral("market_cap_rank"),
                     i < 3000 ? QJsonValue(i + 1) : QJsonValue(QJsonValue::Null));
        coins.append(entry);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("coins"), coins},
                                     {QStringLiteral("exchanges"), QJsonArray()},
                                     {QStringLiteral("categories"), QJsonArray()}})
        .toJson(QJsonDocument::Compact);
}
