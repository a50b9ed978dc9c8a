#pragma once

#include <QStringList>

// The ids of coin or catalogue records, in order; "?" stands for a record without one.
template<typename Records>
QStringList idsOf(const Records &records) {
    QStringList ids;
    for (const auto &record : records)
        // Catalogue entries read their id through an accessor, coins through a field.
        if constexpr (requires { record->id(); })
            ids.append(record->id().value_or(QStringLiteral("?")));
        else
            ids.append(record->id.value_or(QStringLiteral("?")));
    return ids;
}

// Ids named by letters, for tables of orders: "a" stands for "aaa".
inline QStringList lettered(const QStringList &letters) {
    QStringList ids;
    for (const QString &letter : letters)
        ids.append(letter.repeated(3));
    return ids;
}
