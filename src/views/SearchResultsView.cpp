#include "views/SearchResultsView.h"

#include <QAccessible>

SearchResultsView::SearchResultsView(QWidget *parent)
    : QListView(parent) {}

void SearchResultsView::focusInEvent(QFocusEvent *event) {
    QListView::focusInEvent(event);
    // The list announces its own focus after this event: the result's follows it.
    QMetaObject::invokeMethod(this, &SearchResultsView::tellCurrentResult, Qt::QueuedConnection);
}

void SearchResultsView::tellCurrentResult() {
    const QModelIndex current = currentIndex();
    if (!QAccessible::isActive() || !hasFocus() || !current.isValid())
        return;
    // A list's accessible children are its rows.
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(current.row());
    QAccessible::updateAccessibility(&focus);
}
