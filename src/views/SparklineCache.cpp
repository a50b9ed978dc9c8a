/*
 * Keeps one drawn sparkline per coin id together with the Look it was drawn from. pixmap returns
 * the kept pixmap while the look compares equal, and otherwise calls the renderer, by default
 * render, and stores the result.
 */
#include "views/SparklineCache.h"

#include "platform/desktop/Sparkline.h"

#include <QPainter>

#include <utility>

SparklineCache::SparklineCache(qreal lineWidth, Renderer renderer)
    : m_lineWidth(lineWidth)
    , m_renderer(std::move(renderer)) {}

QPixmap SparklineCache::pixmap(const QString &coinId, const Look &look) {
    auto it = m_entries.find(coinId);
    if (it != m_entries.end() && it->look == look)
        return it->pixmap;
    // Only a new coin can overflow: at capacity the whole cache is emptied rather than one entry
    // dropped.
    if (it == m_entries.end() && m_entries.size() >= capacity)
        m_entries.clear();
    QPixmap drawn = m_renderer(look, m_lineWidth);
    m_entries.insert(coinId, Entry{look, drawn});
    return drawn;
}

QPixmap SparklineCache::render(const Look &look, qreal lineWidth) {
    if (look.size.isEmpty())
        return {};
    const QSize size(look.size.width() + 2 * edge, look.size.height());
    QPixmap pixmap((QSizeF(size) * look.devicePixelRatio).toSize());
    pixmap.setDevicePixelRatio(look.devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    const bool halo = look.halo.isValid();
    // The line (and its halo) stays within the graph's height, as the graph draws it.
    const qreal inset = lineWidth / 2 + (halo ? haloWidth : 0);
    const QPainterPath curve = Sparkline::path(
        look.points, QRectF(edge, inset, look.size.width(), look.size.height() - 2 * inset));
    if (halo)
        Sparkline::stroke(&painter, curve, look.halo, lineWidth + 2 * haloWidth);
    Sparkline::stroke(&painter, curve, look.color, lineWidth);
    return pixmap;
}
