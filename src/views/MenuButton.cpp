#include "views/MenuButton.h"

#include "views/AccessibleMenuButton.h"

MenuButton::MenuButton(QWidget *parent)
    : QToolButton(parent) {
    AccessibleMenuButton::install();
    setPopupMode(QToolButton::InstantPopup);
}
