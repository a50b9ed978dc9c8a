/*
 * Sizes each search row at the coin row's height and the view's width, or the popup's width while
 * the width is still zero.
 */
#include "views/SearchResultsDelegate.h"

#include "views/CoinRow.h"
#include "views/PopupMetrics.h"

QSize SearchResultsDelegate::sizeHint(const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const {
    Q_UNUSED(index)
    return {option.rect.width() > 0 ? option.rect.width() : PopupMetrics::contentWidth,
            CoinRow::height()};
}
