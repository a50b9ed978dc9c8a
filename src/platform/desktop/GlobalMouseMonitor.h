#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

// A mouse event seen by a global monitor. The type is one of the mask bits; it is absent when
// the platform cannot tell which button it was.
struct MonitoredEvent {
    std::optional<quint64> type;
};

/// Global mouse monitors: handlers that see mouse events aimed at other programs.
class GlobalMouseMonitor {
public:
    // Event-type bits of a monitor's mask.
    static constexpr quint64 leftMouseDown = quint64(1) << 1;
    static constexpr quint64 rightMouseDown = quint64(1) << 3;

    using Handler = std::function<void(const std::optional<MonitoredEvent> &event)>;
    using Handle = quint64;

    virtual ~GlobalMouseMonitor() = default;

    /// Installs a monitor for the events in the mask; the handle is never 0.
    virtual Handle addGlobalMonitor(quint64 mask, Handler handler) = 0;
    /// Removes an installed monitor; an unknown handle is ignored.
    virtual void removeMonitor(Handle handle) = 0;
    /// How many monitors are installed.
    virtual int installedCount() const = 0;
};
