#include "views/SearchResultsDelegate.h"

#include "views/CoinRow.h"

QSize SearchResultsDelegate::sizeHint(const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const {
    Q_UNUSED(index)
    return {option.rect.width() > 0 ? option.rect.width() : 400, CoinRow::height()};
}
