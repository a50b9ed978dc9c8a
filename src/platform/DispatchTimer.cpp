#include "platform/DispatchTimer.h"

#include <algorithm>
#include <limits>

DispatchTimer::DispatchTimer(std::function<void()> handler, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler)) {
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &DispatchTimer::onTimeout);
}

void DispatchTimer::schedule(std::chrono::milliseconds interval) {
    // The timer's interval is an int of milliseconds: beyond it a repeat would never come (or
    // come at once), so the longest it holds is the longest there is.
    m_interval = std::clamp(interval, std::chrono::milliseconds(0),
                            std::chrono::milliseconds(std::numeric_limits<int>::max()));
    // The first tick now, the next ones every interval.
    m_timer.start(0);
}

void DispatchTimer::cancel() {
    m_timer.stop();
}

void DispatchTimer::onTimeout() {
    if (m_timer.interval() != int(m_interval.count()))
        m_timer.setInterval(m_interval);
    if (m_handler)
        m_handler();
}
