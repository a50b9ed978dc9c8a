#pragma once

#include <QStyledItemDelegate>

// The search results' rows until the search row paints them: the upper-case symbol and the name,
// in rows of the coin row's height.
class SearchResultsDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
