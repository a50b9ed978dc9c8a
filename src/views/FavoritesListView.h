#pragma once

#include "views/CurrentRowListView.h"

#include <QList>

#include <functional>

// The favourites list: rows reorder by dragging or with Alt+Up and Alt+Down on the current row,
// and each row has a context menu (right click, or the Menu key or Shift+F10 on the current row).
// The current row stays current through a reset of the rows (or the row that took its place
// does), and a screen reader reads it whenever the list takes the focus.
class FavoritesListView final : public CurrentRowListView {
    Q_OBJECT

public:
    using MoveHandler = std::function<void(const QList<int> &offsets, int destination)>;
    // Told whether the menu was asked for from the keyboard.
    using MenuHandler =
        std::function<void(const QModelIndex &index, const QPoint &globalPos, bool byKeyboard)>;

    explicit FavoritesListView(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;
    void setMoveHandler(MoveHandler handler) { m_onMove = std::move(handler); }
    void setMenuHandler(MenuHandler handler) { m_onMenu = std::move(handler); }

protected:
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Moves the current row one place up (-1) or down (+1), as a drop there does.
    void moveCurrent(int step);

    MoveHandler m_onMove;
    MenuHandler m_onMenu;
    // The current row and coin before a reset, to find the current row after it.
    int m_currentRow = -1;
    QVariant m_currentId;
    bool m_currentSelected = false;
    QMetaObject::Connection m_beforeReset;
    QMetaObject::Connection m_afterReset;
};
