#pragma once

#include <QPainterPath>
#include <QRectF>

// The change view's triangle pointing up: apex at the top centre, base along the bottom.
struct TriangleUp {
    // One move and three lines, not closed explicitly: a fill closes it.
    static QPainterPath path(const QRectF &rect);
};
