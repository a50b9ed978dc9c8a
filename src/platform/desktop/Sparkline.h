#pragma once

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QRectF>

class QPainter;

// A line graph of a series: a smooth curve through the points, scaled to the points' own range,
// without markers, fill or zero line.
namespace Sparkline {

// The curve through the points, filling the rectangle (its lowest reach on the bottom edge, its
// highest on the top edge: the curve swings a little past the extreme points); empty for fewer
// than two points.
QPainterPath path(const QList<double> &points, const QRectF &rect);
void paint(QPainter *painter, const QRectF &rect, const QList<double> &points, const QColor &color,
           qreal lineWidth);
// Strokes a curve as the graph draws its line: antialiased, round caps and joins.
void stroke(QPainter *painter, const QPainterPath &curve, const QColor &color, qreal lineWidth);

} // namespace Sparkline
