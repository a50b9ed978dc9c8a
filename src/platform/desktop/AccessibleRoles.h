#pragma once

#include <QAccessible>

class QWidget;

// Widgets a screen reader reads under another role than their class gives: a top-level widget
// as a window (with its title), a row of buttons as a page-tab list and each checkable button of
// it as a page tab (its checked state read as selected, its press selecting it), a tool button as
// a menu button (its "ShowMenu" action opening its menu), a widget that tells something as it
// shows as a notification (named by its accessible name).
namespace AccessibleRoles {

// Reads the widget with the role from now on; only QAccessible::Window, PageTabList, PageTab (on
// a checkable button), ButtonMenu (on a tool button) and Notification are meant.
void set(QWidget *widget, QAccessible::Role role);

// Tells a reader that the page tab (a button marked PageTab) is now selected, and that the one
// before is not.
void announceSelected(QWidget *tab, QWidget *previous);

} // namespace AccessibleRoles
