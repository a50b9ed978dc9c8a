/*
 * Gives tool buttons of class MenuButton a ButtonMenu accessibility interface that reports an
 * attached menu and pressed state, and offers a show-menu action that opens the menu after the
 * reader's call has returned. install() registers the factory once, however often it is called.
 */
#include "views/AccessibleMenuButton.h"

#include <QToolButton>

namespace {

QAccessibleInterface *menuButtonFor(const QString &className, QObject *object) {
    auto *button = qobject_cast<QToolButton *>(object);
    // Other class names, and objects that are not tool buttons, get no interface here, so Qt keeps
    // looking for one elsewhere.
    if (className != QLatin1String("MenuButton") || !button)
        return nullptr;
    return new AccessibleMenuButton(button);
}

} // namespace

AccessibleMenuButton::AccessibleMenuButton(QToolButton *button)
    : QAccessibleWidget(button, QAccessible::ButtonMenu) {}

void AccessibleMenuButton::install() {
    // A static local is set up only on the first call, so later calls never install the factory a
    // second time.
    static const bool installed = [] {
        QAccessible::installFactory(&menuButtonFor);
        return true;
    }();
    Q_UNUSED(installed)
}

QToolButton *AccessibleMenuButton::button() const {
    return static_cast<QToolButton *>(widget());
}

QAccessible::State AccessibleMenuButton::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.hasPopup = button()->menu() != nullptr;
    state.pressed = button()->isDown();
    return state;
}

QStringList AccessibleMenuButton::actionNames() const {
    QStringList names;
    // The action is listed only while it can work; doAction checks again because the button may
    // change between listing and call.
    if (button()->isEnabled() && button()->menu())
        names.append(showMenuAction());
    return names + QAccessibleWidget::actionNames();
}

void AccessibleMenuButton::doAction(const QString &actionName) {
    if (actionName != showMenuAction()) {
        QAccessibleWidget::doAction(actionName);
        return;
    }
    if (!button()->isEnabled() || !button()->menu())
        return;
    // The menu runs its own event loop until it closes: opened later, the reader's call returns
    // at once instead of waiting for the menu to close.
    QMetaObject::invokeMethod(button(), &QToolButton::showMenu, Qt::QueuedConnection);
}
