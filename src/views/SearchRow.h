#pragma once

#include "market/SearchWrapper.h"
#include "platform/Cancellable.h"

#include <QPixmap>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QUrl>

#include <functional>

class DataCenter;

// Paints one search result in the popup's results list: the thumbnail in a rounded outline, the
// name over the symbol, an "Add" button while the coin is no favourite, and a divider under the
// row. The button is a hit area of the delegate: pressing it adds the coin to the favourites and
// records the usage event "Add Token". From the keyboard, Enter or Space on the current result
// presses its button; the current result is drawn highlighted.
class SearchRow final : public QStyledItemDelegate {
    Q_OBJECT

public:
    // A row's result and whether its coin is a favourite come from the list's model (the roles
    // of SearchResultsModel).
    struct Context {
        // Records a usage event.
        std::function<void(const QString &name)> trackEvent;
        // The image at an address fitted into a size and clipped to a circle; a null pixmap while
        // it loads or when it cannot be loaded.
        std::function<QPixmap(const QUrl &url, const QSize &size)> image;
        // Tells screen readers a message (the coin that "Add" added).
        std::function<void(const QString &message)> announce;
    };

    SearchRow(DataCenter *dataCenter, Context context, QObject *parent = nullptr);
    ~SearchRow() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Whether the row shows its "Add" button, and where (in the row's rectangle).
    bool showsAddButton(const QModelIndex &index) const;
    QRect addButtonRect(const QStyleOptionViewItem &option) const;

    // The button's action for a record.
    void addToken(const CoinSearchModelPtr &coin) const;

protected:
    // Enter and Space in the list (installed on it as an event filter).
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    static CoinSearchModelPtr coinAt(const QModelIndex &index);
    QString addText() const;
    void repaintList() const;

    DataCenter *m_dataCenter;
    Context m_context;
    QPersistentModelIndex m_pressed;
};
