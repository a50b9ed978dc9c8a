#include "platform/desktop/ActivationMouseMonitor.h"

#include <QGuiApplication>
#include <QWindow>

#include <vector>

ActivationMouseMonitor::ActivationMouseMonitor(QObject *parent)
    : QObject(parent) {
    m_hadFocus = QGuiApplication::focusWindow() != nullptr;
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this,
            &ActivationMouseMonitor::onFocusWindowChanged);
}

ActivationMouseMonitor::~ActivationMouseMonitor() = default;

GlobalMouseMonitor::Handle ActivationMouseMonitor::addGlobalMonitor(quint64 mask, Handler handler) {
    const Handle handle = ++m_lastHandle;
    m_monitors.emplace(handle, Monitor{mask, std::move(handler)});
    return handle;
}

void ActivationMouseMonitor::removeMonitor(Handle handle) {
    m_monitors.erase(handle);
}

void ActivationMouseMonitor::onFocusWindowChanged(QWindow *focus) {
    const bool hadFocus = std::exchange(m_hadFocus, focus != nullptr);
    if (hadFocus && !focus)
        deliverOutsideClick();
}

void ActivationMouseMonitor::deliverOutsideClick() {
    // Handlers may remove monitors (their own included): walk a snapshot of the handles.
    std::vector<Handle> handles;
    for (const auto &[handle, monitor] : m_monitors) {
        if (monitor.mask & (leftMouseDown | rightMouseDown))
            handles.push_back(handle);
    }
    for (const Handle handle : handles) {
        const auto it = m_monitors.find(handle);
        if (it == m_monitors.end())
            continue;
        const Handler handler = it->second.handler;
        handler(std::nullopt);
    }
}
