#pragma once

#include <QAccessible>

struct QMetaObject;

// How screen readers name the windows they enter. A plain top-level widget is read as a filler
// without a window role; the windows of the classes given here are read as windows of the role
// (a frame or a dialog), titled by their window title.
namespace WindowAccessibility {
// For every top-level widget of the class and its subclasses. Call before the first such window
// is made.
void exposeAs(const QMetaObject &windowClass, QAccessible::Role role);
} // namespace WindowAccessibility
