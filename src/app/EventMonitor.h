#pragma once

#include "platform/desktop/GlobalMouseMonitor.h"

#include <optional>

// One global mouse monitor for a fixed mask and handler that can be started and stopped: never
// more than one installed at a time, removed on destruction.
class EventMonitor final {
public:
    using Handler = GlobalMouseMonitor::Handler;

    EventMonitor(GlobalMouseMonitor *platform, quint64 mask, Handler handler);
    ~EventMonitor();
    EventMonitor(const EventMonitor &) = delete;
    EventMonitor &operator=(const EventMonitor &) = delete;

    // Installs the monitor, removing a still-installed one first.
    void start();
    void stop();

    bool isInstalled() const { return m_monitor.has_value(); }
    quint64 mask() const { return m_mask; }

private:
    GlobalMouseMonitor *m_platform;
    std::optional<GlobalMouseMonitor::Handle> m_monitor;
    quint64 m_mask;
    Handler m_handler;
};
