#pragma once

#include "app/AppDelegate.h"

#include <memory>

class DesktopUrlOpener;

// The program's one composition root: the only place that makes the real services. Made once in
// main() before anything else; from then on the process-wide instances (data center, live feed,
// fallback feed, rates client) are made on first use with their real dependencies.
class ProductionServices final {
public:
    ProductionServices();
    ~ProductionServices();
    ProductionServices(const ProductionServices &) = delete;
    ProductionServices &operator=(const ProductionServices &) = delete;

    // The application delegate's services on this desktop.
    AppDelegate::Services appDelegateServices() const;

private:
    std::unique_ptr<DesktopUrlOpener> m_urlOpener;
};
