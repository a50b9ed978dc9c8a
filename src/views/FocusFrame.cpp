#include "views/FocusFrame.h"

#include "views/CoinRow.h"

#include <QPainter>
#include <QPalette>
#include <QRect>

namespace FocusFrame {

QColor color(const QPalette &palette) {
    const QColor window = palette.color(QPalette::Window);
    const QColor highlight = palette.color(QPalette::Highlight);
    return CoinRow::contrastRatio(highlight, window) >= 3 ? highlight
                                                          : palette.color(QPalette::WindowText);
}

void paint(QPainter &painter, const QRect &rect, const QPalette &palette) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color(palette));
    const QRect inner = rect.adjusted(lineWidth, lineWidth, -lineWidth, -lineWidth);
    QRegion frame(rect);
    painter.setClipRegion(frame.subtracted(QRegion(inner)));
    painter.drawRect(rect);
    painter.restore();
}

} // namespace FocusFrame
