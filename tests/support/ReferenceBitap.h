#pragma once

#include "platform/FuzzyMatcher.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The plain Bitap the fast matcher must agree with, bit for bit: every text folded character by
// character on each call, every error level and the whole window searched as the options allow,
// nothing cached. Kept simple on purpose; only tests use it.
namespace ReferenceBitap {

std::optional<double> match(const FuzzyMatcher::Options &options, QStringView pattern,
                            QStringView text);

// One entry of a search: one text (or nothing) per weight.
using Entry = QList<std::optional<QString>>;

// The plain search the indexed one must agree with: each entry's average over its matching texts
// of the reference score times (1 - weight), a weight of 1 counting as 1 and a perfect match under
// it as 0.001; best first, ties in entry order; an empty pattern finds nothing.
QList<FuzzyResult> search(const FuzzyMatcher::Options &options, QStringView pattern,
                          const QList<Entry> &entries, const QList<double> &weights);

} // namespace ReferenceBitap
