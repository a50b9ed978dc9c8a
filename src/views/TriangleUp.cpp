/*
 * Outlines a triangle from a rectangle's top centre down to its bottom corners, for filling.
 */
#include "views/TriangleUp.h"

QPainterPath TriangleUp::path(const QRectF &rect) {
    QPainterPath path;
    path.moveTo(rect.center().x(), rect.top());
    path.lineTo(rect.left(), rect.bottom());
    path.lineTo(rect.right(), rect.bottom());
    path.lineTo(rect.center().x(), rect.top());
    return path;
}
