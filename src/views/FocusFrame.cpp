#include "views/FocusFrame.h"

#include "views/CoinRow.h"

#include <QEvent>
#include <QPainter>
#include <QPalette>
#include <QWidget>

namespace {

// What a control's edge needs to be seen against what is around it.
constexpr double visible = 3.0;

} // namespace

FocusFrame::FocusFrame(QWidget *widget)
    : QObject(widget) {}

void FocusFrame::install(QWidget *widget) {
    widget->installEventFilter(new FocusFrame(widget));
}

QColor FocusFrame::color(const QPalette &palette) {
    const QColor highlight = palette.color(QPalette::Highlight);
    if (CoinRow::contrastRatio(highlight, palette.color(QPalette::Window)) >= visible &&
        CoinRow::contrastRatio(highlight, palette.color(QPalette::Button)) >= visible)
        return highlight;
    return palette.color(QPalette::WindowText);
}

bool FocusFrame::eventFilter(QObject *watched, QEvent *event) {
    auto *widget = static_cast<QWidget *>(parent());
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
            painter.setRenderHint(QPainter::Antialiasing, false);
            QPen pen(color(widget->palette()), width);
            pen.setJoinStyle(Qt::MiterJoin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(widget->rect())
                                 .adjusted(width / 2.0, width / 2.0, -width / 2.0, -width / 2.0));
        }
        return true;
    }
    default:
        return false;
    }
}
