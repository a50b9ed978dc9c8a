#include "platform/desktop/WindowAccessibility.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QMetaObject>
#include <QWidget>

namespace {

QHash<QString, QAccessible::Role> &roles() {
    static QHash<QString, QAccessible::Role> byClass;
    return byClass;
}

// Asked with the name of each class of the object in turn, the most derived first.
QAccessibleInterface *windowInterface(const QString &className, QObject *object) {
    const auto role = roles().constFind(className);
    if (role == roles().cend() || !object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (!widget->isWindow())
        return nullptr;
    // The name of a window is its title.
    return new QAccessibleWidget(widget, *role);
}

} // namespace

void WindowAccessibility::exposeAs(const QMetaObject &windowClass, QAccessible::Role role) {
    if (roles().isEmpty())
        QAccessible::installFactory(windowInterface);
    roles().insert(QString::fromLatin1(windowClass.className()), role);
}
