#pragma once

#include <QList>
#include <QListView>

#include <functional>

// The favourites list: rows reorder by dragging, and each row has a context menu (right click or
// the Menu key on the current row).
class FavoritesListView final : public QListView {
    Q_OBJECT

public:
    using MoveHandler = std::function<void(const QList<int> &offsets, int destination)>;
    using MenuHandler = std::function<void(const QModelIndex &index, const QPoint &globalPos)>;

    explicit FavoritesListView(QWidget *parent = nullptr);

    void setMoveHandler(MoveHandler handler) { m_onMove = std::move(handler); }
    void setMenuHandler(MenuHandler handler) { m_onMenu = std::move(handler); }

protected:
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    MoveHandler m_onMove;
    MenuHandler m_onMenu;
};
