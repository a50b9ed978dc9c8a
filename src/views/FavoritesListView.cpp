#include "views/FavoritesListView.h"

#include <QContextMenuEvent>
#include <QDropEvent>

FavoritesListView::FavoritesListView(QWidget *parent)
    : QListView(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
}

void FavoritesListView::dropEvent(QDropEvent *event) {
    if (event->source() != this || !model()) {
        event->ignore();
        return;
    }
    QList<int> offsets;
    for (const QModelIndex &index : selectionModel()->selectedIndexes())
        offsets.append(index.row());
    const QPoint at = event->position().toPoint();
    const QModelIndex target = indexAt(at);
    int destination = model()->rowCount();
    if (target.isValid()) {
        const QRect rect = visualRect(target);
        destination = at.y() < rect.center().y() ? target.row() : target.row() + 1;
    }
    // The handler moves the rows itself: the drag must not remove them afterwards.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
    if (!offsets.isEmpty() && m_onMove)
        m_onMove(offsets, destination);
}

void FavoritesListView::contextMenuEvent(QContextMenuEvent *event) {
    QModelIndex index;
    QPoint globalPos = event->globalPos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        index = currentIndex();
        if (index.isValid())
            globalPos = viewport()->mapToGlobal(visualRect(index).center());
    } else {
        index = indexAt(event->pos());
    }
    if (!index.isValid() || !m_onMenu) {
        event->ignore();
        return;
    }
    event->accept();
    m_onMenu(index, globalPos);
}
