#include "platform/desktop/StatusItem.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

StatusItem::StatusItem(QObject *parent)
    : QObject(parent) {}

StatusItem::~StatusItem() = default;

void StatusItem::setLength(double length) {
    m_length = length;
    update();
}

void StatusItem::setImage(const std::optional<QIcon> &image) {
    m_image = image;
    update();
}

void StatusItem::setTitle(const QString &title) {
    m_title = title;
    update();
}

void StatusItem::click(const QRect &bounds) {
    m_bounds = bounds.isNull() ? QRect(QCursor::pos(), QSize(1, 1)) : bounds;
    if (m_action)
        m_action();
}

QRect StatusItem::buttonBounds() const {
    if (m_bounds)
        return *m_bounds;
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QRect(0, 0, 1, 1);
    const QRect available = screen->availableGeometry();
    return QRect(available.right(), available.top(), 1, 1);
}
