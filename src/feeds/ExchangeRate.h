#pragma once

#include "feeds/ExchangeRateModel.h"

#include <QString>

#include <functional>
#include <optional>

// Placeholder of the fiat-rate client until it lands: fetch() sends nothing yet.
class ExchangeRate final {
public:
    using Completion = std::function<void(const std::optional<QString> &error,
                                          const std::optional<ExchangeRateModel> &model)>;
    static void fetch(Completion completion) { (void)completion; }
};
