#include "platform/desktop/OutsideClickMonitor.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

bool insideOwnWindow(const QPoint &global) {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [&](const QWidget *window) {
        return window->isVisible() && window->frameGeometry().contains(global);
    });
}

// Whether the X server still has the input focus on a window of the program. The toolkit calls the
// program inactive when no focus-in follows a focus-out within a short wait; the popup's own
// keyboard grab sends both on the same window, and a busy machine can deliver them further apart
// than that wait while the focus never moved.
bool inputFocusInProgram() {
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return false;
    xcb_connection_t *connection = x11->connection();
    xcb_get_input_focus_reply_t *reply =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const xcb_window_t focus = reply ? reply->focus : xcb_window_t(XCB_NONE);
    std::free(reply);
    if (focus == XCB_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return false;
    const QWindowList windows = QGuiApplication::allWindows();
    return std::any_of(windows.begin(), windows.end(), [focus](const QWindow *window) {
        return window->handle() && xcb_window_t(window->winId()) == focus;
    });
}

} // namespace

OutsideClickMonitor::OutsideClickMonitor(QObject *parent)
    : QObject(parent) {
    qApp->installEventFilter(this);
}

OutsideClickMonitor::~OutsideClickMonitor() = default;

GlobalMouseMonitor::Handle OutsideClickMonitor::addGlobalMonitor(quint64 mask, Handler handler) {
    const Handle handle = ++m_lastHandle;
    m_monitors.emplace(handle, Monitor{mask, std::move(handler)});
    return handle;
}

void OutsideClickMonitor::removeMonitor(Handle handle) {
    m_monitors.erase(handle);
}

bool OutsideClickMonitor::eventFilter(QObject *watched, QEvent *event) {
    if (watched->isWindowType()) {
        auto *window = static_cast<QWindow *>(watched);
        if (event->type() == QEvent::FocusIn)
            m_focused = window;
        // A window shown again has not had the focus yet: the toolkit reports a focus loss of its
        // previous showing late (after a short wait for the focus to come back).
        else if (event->type() == QEvent::Show && window == m_focused)
            m_focused = nullptr;
    }
    if (m_monitors.empty())
        return false;
    if (event->type() == QEvent::FocusOut && watched->isWindowType() &&
        !QGuiApplication::focusWindow()) {
        // The focus left the program's last window. Seen before the toolkit closes its popups for
        // the inactive program, so that the monitors still find the popup open.
        if (watched == m_focused && !inputFocusInProgram())
            deliverOutsideClick();
        return false;
    }
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    // Each press reaches the window first, then the widget: count it at the top-level widget
    // only. A press outside the window's own area reaches it only while it holds the pointer.
    const auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || !widget->isWindow())
        return false;
    const auto *press = static_cast<QMouseEvent *>(event);
    if (widget->rect().contains(press->position().toPoint()))
        return false;
    const QPoint global = press->globalPosition().toPoint();
    if (insideOwnWindow(global))
        return false;
    if (press->button() == Qt::LeftButton)
        deliverOutsideClick(MonitoredEvent{leftMouseDown});
    else if (press->button() == Qt::RightButton)
        deliverOutsideClick(MonitoredEvent{rightMouseDown});
    return false;
}

void OutsideClickMonitor::deliverOutsideClick(const std::optional<MonitoredEvent> &event) {
    const quint64 wanted = event && event->type ? *event->type : (leftMouseDown | rightMouseDown);
    // Handlers may remove monitors (their own included): walk a snapshot of the handles.
    std::vector<Handle> handles;
    for (const auto &[handle, monitor] : m_monitors) {
        if (monitor.mask & wanted)
            handles.push_back(handle);
    }
    for (const Handle handle : handles) {
        const auto it = m_monitors.find(handle);
        if (it == m_monitors.end())
            continue;
        const Handler handler = it->second.handler;
        handler(event);
    }
}
