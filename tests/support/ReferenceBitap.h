#pragma once

#include "platform/FuzzyMatcher.h"

#include <QStringView>

#include <optional>

// The plain Bitap the fast matcher must agree with, bit for bit: every text folded character by
// character on each call, every error level and the whole window searched as the options allow,
// nothing cached. Kept simple on purpose; only tests use it.
namespace ReferenceBitap {

std::optional<double> match(const FuzzyMatcher::Options &options, QStringView pattern,
                            QStringView text);

} // namespace ReferenceBitap
