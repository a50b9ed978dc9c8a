/*
 * Marks a widget with a dynamic property and installs, once per process, an accessibility factory
 * that wraps each marked widget in a QAccessibleWidget with the Window role. The factory returns
 * nullptr for any other object, so other factories or Qt's defaults handle them.
 */
#include "platform/desktop/AccessibleWindow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace AccessibleWindow {

namespace {

constexpr char exposedProperty[] = "quillmoreAccessibleWindow";

QAccessibleInterface *windowInterface(const QString &, QObject *object) {
    if (!object || !object->isWidgetType() || !object->property(exposedProperty).toBool())
        return nullptr;
    // A window's name is its title.
    return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
}

} // namespace

void expose(QWidget *window) {
    static const bool installed = [] {
        QAccessible::installFactory(windowInterface);
        return true;
    }();
    Q_UNUSED(installed);
    window->setProperty(exposedProperty, true);
}

} // namespace AccessibleWindow
