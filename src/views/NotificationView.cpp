#include "views/NotificationView.h"

#include "platform/desktop/AccessibleRoles.h"

#include <QPainter>

// Draws a message strip with a fixed colour and height, whose accessible name is its message.
NotificationView::NotificationView(QString tips, QWidget *parent)
    : QWidget(parent)
    , m_tips(std::move(tips)) {
    // Read out by screen readers as it appears.
    AccessibleRoles::set(this, QAccessible::Notification);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Sets both the minimum and maximum height to the strip's height.
    setFixedHeight(stripHeight);
    setAccessibleName(m_tips);
}

QColor NotificationView::background() {
    return QColor::fromRgb(156, 61, 84);
}

QSize NotificationView::sizeHint() const {
    // Asks for the message's full width on one line, while minimumSizeHint lets a layout make it
    // narrower.
    return {fontMetrics().horizontalAdvance(m_tips), stripHeight};
}

QSize NotificationView::minimumSizeHint() const {
    return {0, stripHeight};
}

void NotificationView::paintEvent(QPaintEvent *event) {
    Q_UNUSED(event)
    QPainter painter(this);
    painter.fillRect(rect(), background());
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, m_tips);
}
