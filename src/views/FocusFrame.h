#pragma once

#include <QColor>
#include <QObject>

class QPainter;
class QPalette;
class QRect;
class QWidget;

// The program's focus frame: a 2-pixel frame along the inside of a control's edge while it has the
// focus, however it got it (the style draws its own faint one only after a Tab), in a colour that
// stands at least 3:1 against the window and the control's face.
class FocusFrame final : public QObject {
    Q_OBJECT

public:
    static constexpr int width = 2;

    // Draws the frame on the widget from now on; the frame belongs to the widget.
    static void install(QWidget *widget);
    // For a widget that paints itself: the frame along the inside of the rectangle.
    static void paint(QPainter &painter, const QRect &rect, const QPalette &palette);
    // The palette's highlight when it stands out enough, else its text colour.
    static QColor color(const QPalette &palette);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FocusFrame(QWidget *widget);
};
