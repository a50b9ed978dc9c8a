#pragma once

#include "platform/desktop/GlobalMouseMonitor.h"

#include <QList>

#include <map>
#include <vector>

// Global mouse monitors that only a test fires: it records the masks asked for and runs the
// installed handlers on clickElsewhere().
class FakeMouseMonitor final : public GlobalMouseMonitor {
public:
    Handle addGlobalMonitor(quint64 mask, Handler handler) override {
        masks.append(mask);
        monitors.emplace(++last, std::move(handler));
        return last;
    }
    void removeMonitor(Handle handle) override { monitors.erase(handle); }
    int installedCount() const override { return int(monitors.size()); }

    // A left click in another program.
    void clickElsewhere() {
        std::vector<Handler> handlers;
        for (const auto &entry : monitors)
            handlers.push_back(entry.second);
        for (const Handler &handler : handlers)
            handler(MonitoredEvent{leftMouseDown});
    }

    std::map<Handle, Handler> monitors;
    QList<quint64> masks;
    Handle last = 0;
};
