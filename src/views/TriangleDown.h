#pragma once

#include <QPainterPath>
#include <QRectF>

// The change view's triangle pointing down: base along the top, apex at the bottom centre.
struct TriangleDown {
    // One move and three lines, not closed explicitly: a fill closes it.
    static QPainterPath path(const QRectF &rect);
};
