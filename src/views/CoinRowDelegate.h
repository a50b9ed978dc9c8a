#pragma once

#include "views/SparklineCache.h"

#include <QStyledItemDelegate>

#include <functional>

class ImageLoader;
class PriceSources;

// Paints the favourites list's rows as coin rows, with a divider above every row but the first
// favourite's.
class CoinRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    CoinRowDelegate(const PriceSources *sources, ImageLoader *images,
                    std::function<bool()> showSparkline, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    const PriceSources *m_sources;
    ImageLoader *m_images;
    std::function<bool()> m_showSparkline;
    // Painting leaves the rows as they are; only the drawn sparklines are kept.
    mutable SparklineCache m_sparklines;
};
