/*
 * Builds and strokes a smooth line graph for a series of values. path maps each finite value to a
 * point: x by its index across the rectangle's width, y by its place between the series' lowest
 * and highest value. It joins the points with cubic Bézier pieces, then stretches the whole curve
 * vertically so the curve itself, not only the points, spans the rectangle. paint insets the
 * rectangle by half the line width and hands the curve to stroke, which draws it with the pen
 * settings shared by every graph line.
 */
#include "platform/desktop/Sparkline.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace Sparkline {

// Non-finite values are skipped but keep their index, so a gap leaves horizontal space rather than
// pulling later points left.
QPainterPath path(const QList<double> &points, const QRectF &rect) {
    QList<QPointF> at;
    at.reserve(points.size());
    double low = 0;
    double high = 0;
    bool first = true;
    for (const double value : points) {
        if (!std::isfinite(value))
            continue;
        low = first ? value : std::min(low, value);
        high = first ? value : std::max(high, value);
        first = false;
    }
    // Every value was non-finite (or the list was empty): there is no range to scale by.
    if (first)
        return {};
    const double range = high - low;
    const qsizetype count = points.size();
    for (qsizetype i = 0; i < count; ++i) {
        if (!std::isfinite(points[i]))
            continue;
        // Example: values 1, 3, 2 in a rectangle at (0,0) sized 100×50 give x of 0, 50 and 100,
        // and y of 50, 0 and 25 (low 1, range 2, so 3 lands on the top edge).
        const double x =
            rect.left() + rect.width() * double(i) / double(std::max<qsizetype>(1, count - 1));
        // A flat series has no range to divide by and is drawn along the middle of the rectangle.
        const double y = range > 0 ? rect.bottom() - (points[i] - low) / range * rect.height()
                                   : rect.center().y();
        at.append(QPointF(x, y));
    }
    QPainterPath curve;
    if (at.size() < 2)
        return curve;
    // Catmull-Rom through every point, drawn as cubic Bézier pieces.
    curve.moveTo(at.first());
    for (qsizetype i = 0; i + 1 < at.size(); ++i) {
        // At the ends the missing neighbour is the end point itself, so the first and last pieces
        // start and end with no overshoot.
        const QPointF p0 = at[std::max<qsizetype>(0, i - 1)];
        const QPointF p1 = at[i];
        const QPointF p2 = at[i + 1];
        const QPointF p3 = at[std::min<qsizetype>(at.size() - 1, i + 2)];
        const QPointF c1 = p1 + (p2 - p0) / 6.0;
        const QPointF c2 = p2 - (p3 - p1) / 6.0;
        curve.cubicTo(c1, c2, p2);
    }
    // The curve swings past the highest and lowest points: its whole reach, not only the points,
    // is fitted into the rectangle, so that nothing of it is cut at the edges.
    const QRectF reach = curve.boundingRect();
    // A flat curve has no height to stretch; it stays at the middle line.
    if (reach.height() <= 0)
        return curve;
    const double scale = rect.height() / reach.height();
    // y becomes rect.top() + (y − reach.top()) × scale: the curve's top goes to the rectangle's
    // top and its bottom to the rectangle's bottom, while x is unchanged.
    return QTransform(1, 0, 0, scale, 0, rect.top() - reach.top() * scale).map(curve);
}

void paint(QPainter *painter, const QRectF &rect, const QList<double> &points, const QColor &color,
           qreal lineWidth) {
    // Half the pen width is kept free above and below, so the stroke's thickness at the curve's
    // extremes stays inside rect.
    stroke(painter, path(points, rect.adjusted(0, lineWidth / 2, 0, -lineWidth / 2)), color,
           lineWidth);
}

void stroke(QPainter *painter, const QPainterPath &curve, const QColor &color, qreal lineWidth) {
    if (curve.isEmpty())
        return;
    // save and restore keep the caller's pen, brush and hints unchanged after drawing.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(color, lineWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(curve);
    painter->restore();
}

} // namespace Sparkline
