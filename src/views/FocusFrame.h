#pragma once

#include <QColor>

class QPainter;
class QPalette;
class QRect;

// The frame drawn around a widget of the coin-detail window while it has the keyboard focus,
// for widgets drawn without a frame of their own.
namespace FocusFrame {

constexpr int lineWidth = 2;

// The palette's highlight where it stands out from the window at least 3 : 1, else the window's
// text colour.
QColor color(const QPalette &palette);
// The frame along the inside of the rectangle.
void paint(QPainter &painter, const QRect &rect, const QPalette &palette);

} // namespace FocusFrame
