/*
 * Outlines a triangle from a rectangle's top corners down to its bottom centre, for filling.
 */
#include "views/TriangleDown.h"

QPainterPath TriangleDown::path(const QRectF &rect) {
    QPainterPath path;
    path.moveTo(rect.left(), rect.top());
    path.lineTo(rect.right(), rect.top());
    path.lineTo(rect.center().x(), rect.bottom());
    path.lineTo(rect.left(), rect.top());
    return path;
}
