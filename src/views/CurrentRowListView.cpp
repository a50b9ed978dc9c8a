#include "views/CurrentRowListView.h"

#include <QAccessible>

CurrentRowListView::CurrentRowListView(QWidget *parent)
    : QListView(parent) {}

void CurrentRowListView::focusInEvent(QFocusEvent *event) {
    QListView::focusInEvent(event);
    // The list announces its own focus after this event: the row's follows it.
    if (QAccessible::isActive())
        QMetaObject::invokeMethod(this, &CurrentRowListView::tellCurrentRow, Qt::QueuedConnection);
}

void CurrentRowListView::tellCurrentRow() {
    const QModelIndex current = currentIndex();
    if (!QAccessible::isActive() || !hasFocus() || !current.isValid())
        return;
    // A list's accessible children are its rows.
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(current.row());
    QAccessible::updateAccessibility(&focus);
}
