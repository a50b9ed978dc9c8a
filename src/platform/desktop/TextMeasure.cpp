/*
 * Provides the title font, which is the application font at 12.5 points, and measures a title as
 * the width of its bounding box in that font, rounded up. Empty text measures 0 without building
 * font metrics.
 */
#include "platform/desktop/TextMeasure.h"

#include <QFontMetricsF>
#include <QGuiApplication>

#include <cmath>
#include <limits>

namespace TextMeasure {

QFont titleFont() {
    QFont font = QGuiApplication::font();
    font.setPointSizeF(12.5);
    return font;
}

double titleWidth(const QString &text, const QFont &font) {
    if (text.isEmpty())
        return 0;
    const QFontMetricsF metrics(font);
    const QRectF box(0, 0, double(std::numeric_limits<float>::max()), 15);
    return std::ceil(metrics.boundingRect(box, Qt::AlignLeft | Qt::AlignTop, text).width());
}

} // namespace TextMeasure
