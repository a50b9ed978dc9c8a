#include "platform/desktop/PopoverWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int gap = 4;
constexpr int frameWidth = 1;

Qt::WindowFlags flagsFor(PopoverWindow::Behavior behavior) {
    if (behavior == PopoverWindow::Behavior::Transient)
        return Qt::Popup | Qt::FramelessWindowHint;
    return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
}

} // namespace

PopoverWindow::PopoverWindow(QWidget *parent)
    : QWidget(parent, flagsFor(Behavior::ApplicationDefined)) {
    setWindowTitle(QStringLiteral("Quillmore"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(frameWidth, frameWidth, frameWidth, frameWidth);
    setFixedSize(m_contentSize);
}

PopoverWindow::~PopoverWindow() = default;

void PopoverWindow::setContentSize(const QSize &size) {
    m_contentSize = size;
    setFixedSize(size);
}

void PopoverWindow::setBehavior(Behavior behavior) {
    if (m_behavior == behavior)
        return;
    m_behavior = behavior;
    setWindowFlags(flagsFor(behavior));
}

void PopoverWindow::setContentViewController(QWidget *content) {
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    if (content)
        layout()->addWidget(content);
}

QRect PopoverWindow::placement(const QRect &bounds, const QSize &size, const QRect &available,
                               Edge preferredEdge) {
    int x = bounds.center().x() - size.width() / 2;
    int y = preferredEdge == Edge::MinY ? bounds.bottom() + 1 + gap
                                        : bounds.top() - gap - size.height();
    // A panel at the bottom of the screen: open upwards instead (and the other way round).
    if (y + size.height() > available.bottom() + 1)
        y = bounds.top() - gap - size.height();
    if (y < available.top())
        y = std::max(available.top(), bounds.bottom() + 1 + gap);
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
    move(placement(bounds, size(), available, preferredEdge).topLeft());
    if (!isVisible())
        QWidget::show();
    raise();
    activateWindow();
    Q_EMIT anchored(bounds);
}

void PopoverWindow::performClose() {
    if (isVisible())
        hide();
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
    if (windowType() == Qt::Popup && !rect().contains(event->position().toPoint())) {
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
