/*
 * Wraps one platform global monitor: start replaces any installed one with a fresh one for the
 * same mask and handler.
 */
#include "app/EventMonitor.h"

EventMonitor::EventMonitor(GlobalMouseMonitor *platform, quint64 mask, Handler handler)
    : m_platform(platform)
    , m_mask(mask)
    , m_handler(std::move(handler)) {}

EventMonitor::~EventMonitor() {
    stop();
}

void EventMonitor::start() {
    stop();
    m_monitor = m_platform->addGlobalMonitor(m_mask, m_handler);
}

void EventMonitor::stop() {
    if (!m_monitor)
        return;
    m_platform->removeMonitor(*m_monitor);
    m_monitor.reset();
}
