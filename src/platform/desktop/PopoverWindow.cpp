#include "platform/desktop/PopoverWindow.h"

#include "platform/desktop/AccessibleRoles.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr int gap = 4;
constexpr int frameWidth = 1;

// Takes the pointer for the window when no other program holds it. Qt reports its own pointer grab
// as taken even when another program holds the pointer; the X server's answer to a plain grab
// says. Qt's grab then takes it over (both are ours).
bool takePointer(const QWindow *window) {
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return false;
    xcb_connection_t *connection = x11->connection();
    const auto mask = quint16(XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                              XCB_EVENT_MASK_POINTER_MOTION);
    xcb_grab_pointer_reply_t *reply = xcb_grab_pointer_reply(
        connection,
        xcb_grab_pointer(connection, 0, xcb_window_t(window->winId()), mask, XCB_GRAB_MODE_ASYNC,
                         XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
        nullptr);
    const bool taken = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    return taken;
}

// The atoms of the names, asked for together: one round trip to the X server.
template<std::size_t N>
std::array<xcb_atom_t, N> atoms(xcb_connection_t *connection,
                                const std::array<const char *, N> &names) {
    std::array<xcb_intern_atom_cookie_t, N> cookies{};
    for (std::size_t i = 0; i < N; ++i)
        cookies[i] = xcb_intern_atom(connection, 0, quint16(std::strlen(names[i])), names[i]);
    std::array<xcb_atom_t, N> values{};
    for (std::size_t i = 0; i < N; ++i) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
        values[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
    }
    return values;
}

// Keeps the popup out of taskbars and pagers, as a menu is: states set before the window is
// mapped, next to the ones the toolkit sets (it adds its own to what it finds).
void skipTaskbarAndPager(const QWidget *window) {
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t *connection = x11->connection();
    const auto id = xcb_window_t(window->winId());
    const auto [state, skipTaskbar, skipPager] = atoms<3>(
        connection, {"_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
    std::vector<xcb_atom_t> states;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, id, state, XCB_ATOM_ATOM, 0, 1024), nullptr);
    if (reply && reply->format == 32) {
        const auto *values = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        states.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    for (const xcb_atom_t skip : {skipTaskbar, skipPager}) {
        if (std::find(states.begin(), states.end(), skip) == states.end())
            states.push_back(skip);
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                        quint32(states.size()), states.data());
}

} // namespace

PopoverWindow::PopoverWindow(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    // A screen reader names the window it enters.
    AccessibleRoles::set(this, QAccessible::Window);
    setWindowTitle(QStringLiteral("Quillmore"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(frameWidth, frameWidth, frameWidth, frameWidth);
    setFixedSize(m_contentSize);
    m_grabRetry.setInterval(grabRetryInterval);
    connect(&m_grabRetry, &QTimer::timeout, this, &PopoverWindow::retryGrab);
    // The program's own menus take the grab while open and let it go when they close.
    qApp->installEventFilter(this);
}

PopoverWindow::~PopoverWindow() = default;

void PopoverWindow::setContentSize(const QSize &size) {
    m_contentSize = size;
    setFixedSize(size);
}

void PopoverWindow::setContent(QWidget *content) {
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    if (content)
        layout()->addWidget(content);
}

QRect PopoverWindow::placement(const QRect &bounds, const QSize &size, const QRect &available,
                               Edge preferredEdge) {
    // The gap is kept from the panel's edge: a click point lies inside the panel, beyond the
    // available area's edge on the panel's side.
    const int below = std::max(bounds.bottom() + 1, available.top()) + gap;
    const int above = std::min(bounds.top(), available.bottom() + 1) - gap - size.height();
    int x = bounds.center().x() - size.width() / 2;
    int y = preferredEdge == Edge::Below ? below : above;
    // A panel at the bottom of the screen: open upwards instead (and the other way round).
    if (y + size.height() > available.bottom() + 1)
        y = above;
    if (y < available.top())
        y = below;
    x = std::clamp(x, available.left(),
                   std::max(available.left(), available.right() + 1 - size.width()));
    y = std::clamp(y, available.top(),
                   std::max(available.top(), available.bottom() + 1 - size.height()));
    return {QPoint(x, y), size};
}

QRect PopoverWindow::placementNearPointer(const QPoint &pointer, const QSize &size,
                                          const QRect &screen, const QRect &available) {
    struct Side {
        int distance;
        bool panel;
    };
    // The screen's sides, each with the pointer's distance and whether a panel keeps space there.
    const Side top{pointer.y() - screen.top(), available.top() > screen.top()};
    const Side bottom{screen.bottom() - pointer.y(), available.bottom() < screen.bottom()};
    const Side left{pointer.x() - screen.left(), available.left() > screen.left()};
    const Side right{screen.right() - pointer.x(), available.right() < screen.right()};
    // The pointer is on a panel's menu: the nearest side that holds a panel, else the nearest.
    const bool anyPanel = top.panel || bottom.panel || left.panel || right.panel;
    const auto distance = [anyPanel](const Side &side) {
        return anyPanel && !side.panel ? std::numeric_limits<int>::max() : side.distance;
    };
    const int nearest =
        std::min({distance(top), distance(bottom), distance(left), distance(right)});
    const int toBottom = distance(bottom);
    const int toLeft = distance(left);
    const int toRight = distance(right);
    // The gap is kept from the pointer, or from the panel's edge when the pointer is on the panel.
    int x = pointer.x() - size.width() / 2;
    int y = std::max(pointer.y(), available.top()) + gap;
    if (nearest == toBottom) {
        y = std::min(pointer.y(), available.bottom() + 1) - gap - size.height();
    } else if (nearest == toLeft || nearest == toRight) {
        y = pointer.y() - size.height() / 2;
        x = nearest == toLeft ? std::max(pointer.x(), available.left()) + gap
                              : std::min(pointer.x(), available.right() + 1) - gap - size.width();
    }
    x = std::clamp(x, available.left(),
                   std::max(available.left(), available.right() + 1 - size.width()));
    y = std::clamp(y, available.top(),
                   std::max(available.top(), available.bottom() + 1 - size.height()));
    return {QPoint(x, y), size};
}

void PopoverWindow::show(const QRect &bounds, Edge preferredEdge) {
    const QScreen *screen = QGuiApplication::screenAt(bounds.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    showAt(placement(bounds, size(), available, preferredEdge).topLeft());
    Q_EMIT anchored(bounds);
}

void PopoverWindow::showNearPointer(const QPoint &pointer) {
    const QScreen *screen = QGuiApplication::screenAt(pointer);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect geometry = screen ? screen->geometry() : QRect(0, 0, 1920, 1080);
    const QRect available = screen ? screen->availableGeometry() : geometry;
    showAt(placementNearPointer(pointer, size(), geometry, available).topLeft());
    Q_EMIT anchored(QRect(pointer, QSize(1, 1)));
}

void PopoverWindow::showAt(const QPoint &topLeft) {
    move(topLeft);
    if (!isVisible()) {
        // The window manager drops the states of a window it no longer shows: set at each showing.
        skipTaskbarAndPager(this);
        QWidget::show();
    }
    raise();
    activateWindow();
    holdInput();
}

void PopoverWindow::performClose() {
    if (isVisible())
        hide();
}

void PopoverWindow::holdInput() {
    // Grabs are an X11 matter; elsewhere the popup closes when the program loses the focus.
    if (m_behavior != Behavior::Transient || !isVisible() ||
        !qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        return;
    m_grabRetrying.start();
    retryGrab();
    if (!m_holdsInput)
        m_grabRetry.start();
}

void PopoverWindow::retryGrab() {
    QWindow *window = windowHandle();
    if (!window || !isVisible()) {
        m_grabRetry.stop();
        return;
    }
    // Both are asked for each time: a grab we hold already is simply taken again.
    const bool pointer = takePointer(window) && window->setMouseGrabEnabled(true);
    const bool keyboard = window->setKeyboardGrabEnabled(true);
    m_holdsInput = pointer && keyboard;
    // Held, or long enough: the next time the pointer enters the popup asks again.
    if (m_holdsInput || m_grabRetrying.elapsed() >= grabRetryPeriod)
        m_grabRetry.stop();
}

void PopoverWindow::releaseInput() {
    m_grabRetry.stop();
    if (!m_holdsInput)
        return;
    m_holdsInput = false;
    if (QWindow *window = windowHandle()) {
        window->setMouseGrabEnabled(false);
        window->setKeyboardGrabEnabled(false);
    }
}

bool PopoverWindow::eventFilter(QObject *watched, QEvent *event) {
    // A menu of ours closing ends its grab, and with it ours: take it again once it is gone.
    if (event->type() == QEvent::Hide && isVisible() && m_behavior == Behavior::Transient) {
        const auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget != this && widget->windowType() == Qt::Popup) {
            m_holdsInput = false;
            QTimer::singleShot(0, this, &PopoverWindow::holdInput);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PopoverWindow::enterEvent(QEnterEvent *event) {
    QWidget::enterEvent(event);
    if (!m_holdsInput && !m_grabRetry.isActive())
        holdInput();
}

void PopoverWindow::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || isActiveWindow() ||
        m_behavior != Behavior::Transient)
        return;
    // Decide once the activation has settled: another window of ours closes the popup.
    QTimer::singleShot(0, this, [this] {
        QWidget *active = QApplication::activeWindow();
        if (active && active != this && isVisible())
            performClose();
    });
}

void PopoverWindow::hideEvent(QHideEvent *event) {
    releaseInput();
    QWidget::hideEvent(event);
    Q_EMIT closed();
}

void PopoverWindow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void PopoverWindow::mousePressEvent(QMouseEvent *event) {
    // Held pointer: a press outside the popup lands here, wherever on the screen it was.
    if (m_behavior == Behavior::Transient && !rect().contains(event->position().toPoint())) {
        event->accept();
        performClose();
        return;
    }
    QWidget::mousePressEvent(event);
}

void PopoverWindow::keyPressEvent(QKeyEvent *event) {
    // Escape closes a transient popup, as it closes any popup.
    if (event->key() == Qt::Key_Escape && m_behavior == Behavior::Transient) {
        performClose();
        return;
    }
    QWidget::keyPressEvent(event);
}
