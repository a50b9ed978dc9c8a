#include "platform/desktop/StatusItem.h"

#include <QGuiApplication>
#include <QScreen>

StatusItem::StatusItem(QObject *parent)
    : QObject(parent) {
    // A panel that moved, came or went changes the work area: the item is elsewhere now.
    const auto watch = [this](const QScreen *screen) {
        connect(screen, &QScreen::availableGeometryChanged, this, &StatusItem::forgetBounds);
    };
    for (const QScreen *screen : QGuiApplication::screens())
        watch(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this, watch](const QScreen *screen) {
        watch(screen);
        forgetBounds();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &StatusItem::forgetBounds);
}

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
    // Set with every title, which mostly leaves it as it was.
    if (description == m_accessibleDescription)
        return;
    m_accessibleDescription = description;
    update();
}

void StatusItem::click(const QRect &bounds) {
    // Without a position (a menu entry) the item is where the panel last said it was:
    // the pointer may be anywhere then.
    if (!bounds.isNull()) {
        m_bounds = bounds;
        m_boundsTime = m_clock->now();
    }
    if (m_action)
        m_action();
}

std::optional<QRect> StatusItem::buttonBounds() const {
    if (m_bounds && m_clock->now() - m_boundsTime > boundsLifetime)
        return std::nullopt;
    return m_bounds;
}
