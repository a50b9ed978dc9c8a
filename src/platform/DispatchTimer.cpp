#include "platform/DispatchTimer.h"

DispatchTimer::DispatchTimer(std::function<void()> handler, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler)) {
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &DispatchTimer::onTimeout);
}

void DispatchTimer::schedule(std::chrono::milliseconds interval) {
    m_interval = interval;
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
