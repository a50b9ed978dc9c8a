#pragma once

#include <QFont>
#include <QString>

// Text measuring for the status item's title.
namespace TextMeasure {

// The system font at 12.5 points.
QFont titleFont();
// The title's width drawn in the font within a box of the greatest width and 15 high, rounded up
// to a whole number.
double titleWidth(const QString &text, const QFont &font = titleFont());

} // namespace TextMeasure
