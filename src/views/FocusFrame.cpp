/*
 * Draws a 2-pixel ring along the inside of a widget while it has focus, either as an event filter
 * installed on the widget or through the static paint for widgets that draw their own focus. The
 * filter repaints on focus changes and, on paint, lets the widget draw first and then draws the
 * ring over it. color chooses between the highlight and the text colour by contrast.
 */
#include "views/FocusFrame.h"

#include "views/CoinRow.h"

#include <QEvent>
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <QWidget>

namespace {

// What a control's edge needs to be seen against what is around it.
constexpr double visible = 3.0;

} // namespace

FocusFrame::FocusFrame(QWidget *widget)
    : QObject(widget) {}

void FocusFrame::install(QWidget *widget) {
    // The filter is created with the widget as parent, so it is deleted with the widget.
    widget->installEventFilter(new FocusFrame(widget));
}

void FocusFrame::paint(QPainter &painter, const QRect &rect, const QPalette &palette) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color(palette));
    const QRect inner = rect.adjusted(width, width, -width, -width);
    // The clip keeps only the band between rect and inner, so filling the whole rect leaves a ring
    // of the given width.
    painter.setClipRegion(QRegion(rect).subtracted(QRegion(inner)));
    painter.drawRect(rect);
    painter.restore();
}

QColor FocusFrame::color(const QPalette &palette) {
    const QColor highlight = palette.color(QPalette::Highlight);
    // The highlight must reach 3:1 against both the window and the button face, otherwise the text
    // colour is used.
    if (CoinRow::contrastRatio(highlight, palette.color(QPalette::Window)) >= visible &&
        CoinRow::contrastRatio(highlight, palette.color(QPalette::Button)) >= visible)
        return highlight;
    return palette.color(QPalette::WindowText);
}

bool FocusFrame::eventFilter(QObject *watched, QEvent *event) {
    auto *widget = static_cast<QWidget *>(parent());
    // Watches only the widget it was created for.
    if (watched != widget)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        widget->update();
        return false;
    case QEvent::Paint: {
        // The control draws itself first; the frame goes over its edge.
        static_cast<QObject *>(widget)->event(event);
        if (widget->hasFocus()) {
            QPainter painter(widget);
            paint(painter, widget->rect(), widget->palette());
        }
        // Returning true stops the widget from painting a second time over the ring.
        return true;
    }
    default:
        return false;
    }
}
