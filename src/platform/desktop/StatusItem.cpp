#include "platform/desktop/StatusItem.h"

#include <QGuiApplication>
#include <QScreen>

StatusItem::StatusItem(QObject *parent)
    : QObject(parent) {}

StatusItem::~StatusItem() = default;

void StatusItem::setLength(double length) {
    m_length = length;
    update();
    Q_EMIT changed();
}

void StatusItem::setImage(const std::optional<QIcon> &image) {
    m_image = image;
    update();
    Q_EMIT changed();
}

void StatusItem::setTitle(const QString &title) {
    m_title = title;
    update();
    Q_EMIT changed();
}

void StatusItem::click(const QRect &bounds) {
    // Without a position (a menu entry) the item is where the panel last said it was:
    // the pointer may be anywhere then.
    if (!bounds.isNull())
        m_bounds = bounds;
    if (m_action)
        m_action();
}

QRect StatusItem::buttonBounds() const {
    if (m_bounds)
        return *m_bounds;
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {0, 0, 1, 1};
    const QRect available = screen->availableGeometry();
    return {available.right(), available.top(), 1, 1};
}
