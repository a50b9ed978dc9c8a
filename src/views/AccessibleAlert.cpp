/*
 * Gives widgets of registered class names a notification accessibility interface: the first
 * registration installs a factory, and the factory answers only for widget objects whose class
 * name is in the shared set.
 */
#include "views/AccessibleAlert.h"

#include <QSet>
#include <QWidget>

namespace {

QSet<QString> &alertClasses() {
    static QSet<QString> classes;
    return classes;
}

QAccessibleInterface *alertFor(const QString &className, QObject *object) {
    if (!object || !object->isWidgetType() || !alertClasses().contains(className))
        return nullptr;
    return new AccessibleAlert(static_cast<QWidget *>(object));
}

} // namespace

AccessibleAlert::AccessibleAlert(QWidget *widget)
    : QAccessibleWidget(widget, QAccessible::Notification) {}

void AccessibleAlert::registerClass(const QString &className) {
    // The set is empty only before the first insert, so the factory is installed once.
    if (alertClasses().isEmpty())
        QAccessible::installFactory(&alertFor);
    alertClasses().insert(className);
}
