#pragma once

#include <QPalette>
#include <QString>

class QWidget;

// Whether a control shows it has the focus: the window is drawn with the control unfocused and
// focused (given the focus without a Tab), and at the middle of each edge, a pixel in, the
// focused picture must stand at least 3:1 (WCAG's contrast ratio) against the unfocused one.
namespace FocusFrameProbe {

// Empty when the frame stands out; else what was found. Moves the focus to `elsewhere` first.
QString failure(QWidget *window, QWidget *control, QWidget *elsewhere);
// A dark palette as desktop themes give it.
QPalette darkPalette();

} // namespace FocusFrameProbe
