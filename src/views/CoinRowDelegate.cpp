#include "views/CoinRowDelegate.h"

#include "market/Coin.h"
#include "market/PriceSources.h"
#include "platform/desktop/ImageLoader.h"
#include "views/CoinRow.h"
#include "views/FavoritesModel.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

CoinRowDelegate::CoinRowDelegate(const PriceSources *sources, ImageLoader *images,
                                 std::function<bool()> showSparkline, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_sources(sources)
    , m_images(images)
    , m_showSparkline(std::move(showSparkline))
    , m_sparklines(CoinRow::sparklineLineWidth) {}

void CoinRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const {
    const auto coin = index.data(FavoritesModel::CoinRole).value<CoinPtr>();
    if (!coin || !m_sources)
        return;
    // Selection and hover as the style draws them, without the item's own text.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);

    if (index.data(FavoritesModel::DividerRole).toBool()) {
        painter->save();
        painter->setPen(QPen(option.palette.color(QPalette::Mid), 0));
        painter->drawLine(option.rect.left() + PopupMetrics::sideMargin, option.rect.top(),
                          option.rect.right() - PopupMetrics::sideMargin, option.rect.top());
        painter->restore();
    }

    // The row's body comes under the divider's line, so that the outline keeps its padding from it.
    const QRect body = option.rect.adjusted(0, PopupMetrics::dividerHeight, 0, 0);
    const bool dark = CoinRow::isDark(option.palette);
    const CoinRow row(*coin, *m_sources, m_showSparkline && m_showSparkline(), dark);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QPixmap logo;
    if (m_images && row.image().isValid())
        logo = m_images->circleImage(row.image(), {PopupMetrics::logoSize, PopupMetrics::logoSize},
                                     ratio);
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    QPixmap sparkline;
    if (row.showsSparkline()) {
        // On a selected row's highlight the red or green line gets an edge that stands out.
        const QColor halo = selected ? option.palette.color(QPalette::HighlightedText) : QColor();
        sparkline =
            m_sparklines.pixmap(coin->id.value_or(QString()), row.sparklineLook(body, ratio, halo));
    }
    row.paint(painter, body, option.palette, option.font, logo, selected, sparkline);
}

QSize CoinRowDelegate::sizeHint(const QStyleOptionViewItem &option,
                                const QModelIndex &index) const {
    Q_UNUSED(option)
    Q_UNUSED(index)
    // No width of its own: the list gives its rows the viewport's width, so that a scroll bar
    // narrows the rows instead of covering the prices.
    return {0, PopupMetrics::dividerHeight + CoinRow::height()};
}
