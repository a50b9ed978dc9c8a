/*
 * Checks that a focused control visibly differs from its unfocused look. The control's area is
 * grabbed from the window while another widget holds the focus, and again after the control takes
 * it. Four pixels near the edges of the two pictures are then compared by contrast ratio. A fixed
 * dark palette is also provided for running such checks under a dark theme.
 */
#include "FocusFrameProbe.h"

#include "views/CoinRow.h"

#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QWidget>

namespace FocusFrameProbe {

QString failure(QWidget *window, QWidget *control, QWidget *elsewhere) {
    // Moving the focus away first makes the "before" picture show the control unfocused, even when
    // the control held the focus already.
    elsewhere->setFocus(Qt::OtherFocusReason);
    if (!QTest::qWaitFor([&] { return elsewhere->hasFocus(); }))
        return QStringLiteral("the other control took no focus");
    // The rectangle is the control's area in window coordinates, so both grabs cover exactly the
    // same pixels.
    const QRect place(control->mapTo(window, QPoint(0, 0)), control->size());
    const QImage before = window->grab(place).toImage();
    control->setFocus(Qt::OtherFocusReason);
    if (!QTest::qWaitFor([&] { return control->hasFocus(); }))
        return QStringLiteral("the control took no focus");
    const QImage after = window->grab(place).toImage();
    const int w = after.width();
    const int h = after.height();
    QString found;
    // Each point sits one pixel inside an edge, at its middle; for a 100 by 30 control these are
    // (1,15), (98,15), (50,1) and (50,28).
    for (const QPoint &point :
         {QPoint(1, h / 2), QPoint(w - 2, h / 2), QPoint(w / 2, 1), QPoint(w / 2, h - 2)}) {
        const QColor framed = after.pixelColor(point);
        const QColor behind = before.pixelColor(point);
        const double ratio = CoinRow::contrastRatio(framed, behind);
        // Each point below 3:1 appends its own description, so an empty result means all four
        // points passed.
        if (ratio < 3.0)
            found += QStringLiteral("at %1,%2: %3 on %4 is %5:1; ")
                         .arg(point.x())
                         .arg(point.y())
                         .arg(framed.name(), behind.name())
                         .arg(ratio);
    }
    return found;
}

QPalette darkPalette() {
    QPalette palette;
    const QColor text(0xe8, 0xe8, 0xe8);
    palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    return palette;
}

} // namespace FocusFrameProbe
