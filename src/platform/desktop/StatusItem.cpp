#include "platform/desktop/StatusItem.h"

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

void StatusItem::setAccessibleDescription(const QString &description) {
    m_accessibleDescription = description;
    update();
}

void StatusItem::click(const QRect &bounds) {
    // Without a position (a menu entry) the item is where the panel last said it was:
    // the pointer may be anywhere then.
    if (!bounds.isNull())
        m_bounds = bounds;
    if (m_action)
        m_action();
}
