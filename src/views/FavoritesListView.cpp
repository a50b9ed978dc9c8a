/*
 * Turns drags, Alt+arrow keys and context-menu requests on the favourites into calls to two
 * handlers the owner sets, so the owner changes the data and the model then reports the new order.
 * setModel ties the view to the model's reset signals: before a reset it stores the current row,
 * its coin id and whether it was selected, and after the reset it puts the current row back from
 * them. Both handlers are optional: with no move handler nothing moves, and with no menu handler
 * the menu event is ignored.
 */
#include "views/FavoritesListView.h"

#include "views/FavoritesModel.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>

#include <algorithm>

FavoritesListView::FavoritesListView(QWidget *parent)
    : CurrentRowListView(parent) {
    // One selected row at most, so a drag or a key move always concerns one row.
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

void FavoritesListView::setModel(QAbstractItemModel *model) {
    // Drops the previous model's connections first, so resets of a model no longer shown cannot
    // move this view's current row.
    disconnect(m_beforeReset);
    disconnect(m_afterReset);
    CurrentRowListView::setModel(model);
    if (!model)
        return;
    m_beforeReset = connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        const QModelIndex current = currentIndex();
        m_currentRow = current.isValid() ? current.row() : -1;
        // An invalid index gives an invalid QVariant, so a missing current row also leaves no id
        // to search for.
        m_currentId = current.data(FavoritesModel::IdRole);
        m_currentSelected = current.isValid() && selectionModel()->isSelected(current);
    });
    // Connected after the view's own reset, which forgets the current row.
    m_afterReset = connect(model, &QAbstractItemModel::modelReset, this, [this] {
        // Example: the current row was 4 of 5 and its coin is gone, with 3 rows left: the row
        // becomes min(4, 2) = 2.
        const int rows = this->model()->rowCount();
        if (m_currentRow < 0 || rows == 0)
            return;
        // The same coin when it is still there, else the row that took its place (or the last).
        int row = std::min(m_currentRow, rows - 1);
        for (int candidate = 0; m_currentId.isValid() && candidate < rows; ++candidate) {
            if (this->model()->index(candidate, 0).data(FavoritesModel::IdRole) == m_currentId) {
                row = candidate;
                break;
            }
        }
        // Cleared so that a later reset with no current row beforehand restores nothing.
        m_currentRow = -1;
        selectionModel()->setCurrentIndex(this->model()->index(row, 0),
                                          m_currentSelected ? QItemSelectionModel::ClearAndSelect
                                                            : QItemSelectionModel::NoUpdate);
    });
}

void FavoritesListView::dropEvent(QDropEvent *event) {
    if (event->source() != this || !model()) {
        event->ignore();
        return;
    }
    QList<int> offsets;
    // With single selection this holds at most one row; if nothing is selected, nothing is moved.
    for (const QModelIndex &index : selectionModel()->selectedIndexes())
        offsets.append(index.row());
    const QPoint at = event->position().toPoint();
    const QModelIndex target = indexAt(at);
    int destination = model()->rowCount();
    if (target.isValid()) {
        const QRect rect = visualRect(target);
        // A drop on the upper half of a row goes before it, on the lower half after it. Example:
        // the lower half of row 2 gives 3; a drop below every row keeps rowCount.
        destination = at.y() < rect.center().y() ? target.row() : target.row() + 1;
    }
    // The handler moves the rows itself: the drag must not remove them afterwards.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The base class's drop handling is skipped, so the drag state and auto-scroll it would end
    // are ended here, and the drop indicator is wiped by the repaint.
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
    if (!offsets.isEmpty() && m_onMove)
        m_onMove(offsets, destination);
}

void FavoritesListView::contextMenuEvent(QContextMenuEvent *event) {
    QModelIndex index;
    // A keyboard request carries no useful position, so the menu is placed at the centre of the
    // current row instead.
    QPoint globalPos = event->globalPos();
    if (event->reason() == QContextMenuEvent::Keyboard) {
        index = currentIndex();
        if (index.isValid())
            globalPos = viewport()->mapToGlobal(visualRect(index).center());
    } else {
        index = indexAt(event->pos());
    }
    // With no row under the pointer, or no current row after a key press, the event goes on
    // unhandled.
    if (!index.isValid() || !m_onMenu) {
        event->ignore();
        return;
    }
    event->accept();
    m_onMenu(index, globalPos, event->reason() == QContextMenuEvent::Keyboard);
}

void FavoritesListView::keyPressEvent(QKeyEvent *event) {
    // The keypad modifier is dropped so the arrow keys of the number pad count as well.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::AltModifier &&
        (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        event->accept();
        moveCurrent(event->key() == Qt::Key_Up ? -1 : 1);
        return;
    }
    CurrentRowListView::keyPressEvent(event);
}

void FavoritesListView::moveCurrent(int step) {
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !model() || !m_onMove)
        return;
    const int row = current.row();
    const int target = row + step;
    // Moving up from the first row or down from the last does nothing.
    if (target < 0 || target >= model()->rowCount())
        return;
    // Moved with the keys, the row shows selected, and stays current where it goes.
    selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
    // The destination counts the rows before the move: one down goes before the row after next.
    m_onMove({row}, step < 0 ? target : target + 1);
}
