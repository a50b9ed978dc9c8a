#include "views/MenuButton.h"

#include "platform/desktop/AccessibleRoles.h"

// Gives the button the menu-button role and opens its menu on press.
MenuButton::MenuButton(QWidget *parent)
    : QToolButton(parent) {
    AccessibleRoles::set(this, QAccessible::ButtonMenu);
    setPopupMode(QToolButton::InstantPopup);
}
