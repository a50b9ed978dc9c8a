#include "views/CoinRow.h"

#include "market/Coin.h"
#include "market/PriceSources.h"
#include "platform/desktop/Sparkline.h"
#include "views/TriangleDown.h"
#include "views/TriangleUp.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QRect>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

// The rows share their metrics with the popup.
using namespace PopupMetrics;

CoinRow::CoinRow(const Coin &coin, const PriceSources &sources, bool showSparkline, bool dark)
    : m_symbol(coin.symbol.value_or(QString()).toUpper())
    , m_name(coin.name.value_or(QString()))
    , m_image(coin.image ? QUrl(*coin.image) : QUrl())
    , m_showsSparkline(showSparkline && coin.sparkline_available && coin.sparkline_7d) {
    if (const std::optional<QString> price = coin.displayPrice(sources))
        m_priceText = sources.currencySign() + *price;
    if (coin.price_change_percentage_24h)
        m_change = changeFor(*coin.price_change_percentage_24h, dark);
    if (m_showsSparkline) {
        m_sparkline = *coin.sparkline_7d;
        m_sparklineColor = sparklineColor(coin.sparkline_color.value_or(SparklineColor::Red));
    }
}

QColor CoinRow::lightThemeUpColor() {
    return QColor::fromRgb(23, 161, 58);
}

QColor CoinRow::riseColor(bool dark) {
    return dark ? QColor::fromRgb(48, 209, 88) : lightThemeUpColor();
}

QColor CoinRow::fallColor(bool dark) {
    return dark ? QColor::fromRgb(255, 69, 58) : QColor::fromRgb(255, 59, 48);
}

QColor CoinRow::outlineColor() {
    return QColor::fromRgb(142, 142, 147);
}

QColor CoinRow::sparklineColor(SparklineColor color) {
    return color == SparklineColor::Red ? QColor::fromRgb(255, 0, 0) : QColor::fromRgb(0, 255, 0);
}

QRect CoinRow::sparklineRect(const QRect &rowRect) {
    return {rowRect.left() + sideMargin + identityWidth + spacing,
            rowRect.top() + verticalPadding + 4, sparklineWidth,
            rowRect.height() - 2 * verticalPadding - 8};
}

SparklineCache::Look CoinRow::sparklineLook(const QRect &rowRect, qreal devicePixelRatio,
                                            const QColor &halo) const {
    return {m_sparkline, m_sparklineColor, halo, sparklineRect(rowRect).size(), devicePixelRatio};
}

CoinRow::Change CoinRow::changeFor(float percentage, bool dark) {
    const bool rise = percentage > 0;
    return {rise ? Direction::Rise : Direction::Fall, rise ? riseColor(dark) : fallColor(dark),
            changeText(percentage)};
}

QString CoinRow::changeText(float percentage) {
    // printf's "%.2f" as the C locale writes it: snprintf would follow the C library's numeric
    // locale, which the application takes from the environment (a comma in German).
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                      double(percentage), std::chars_format::fixed, 2);
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data()) + QLatin1Char('%');
}

bool CoinRow::isDark(const QPalette &palette) {
    return palette.color(QPalette::Window).lightness() < 128;
}

double CoinRow::contrastRatio(const QColor &a, const QColor &b) {
    // Relative luminance of sRGB colours.
    const auto luminance = [](const QColor &color) {
        const auto channel = [](double value) {
            return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
               0.0722 * channel(color.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor CoinRow::changeColorOnHighlight(const QColor &color, const QPalette &palette) {
    // What normal-sized text needs to be read easily.
    constexpr double readable = 4.5;
    const QColor highlight = palette.color(QPalette::Highlight);
    if (contrastRatio(color, highlight) >= readable)
        return color;
    const QColor highlighted = palette.color(QPalette::HighlightedText);
    const QColor text = palette.color(QPalette::Text);
    return contrastRatio(highlighted, highlight) >= contrastRatio(text, highlight) ? highlighted
                                                                                   : text;
}

QString CoinRow::accessibleName() const {
    QStringList parts{m_symbol, m_name};
    if (m_priceText) {
        parts.append(*m_priceText);
        if (m_change) {
            parts.append(m_change->direction == Direction::Rise
                             ? QCoreApplication::translate("CoinRow", "up")
                             : QCoreApplication::translate("CoinRow", "down"));
            QString text = m_change->text;
            if (text.startsWith(QLatin1Char('-')))
                text.remove(0, 1);
            parts.append(text);
        }
    } else {
        parts.append(QCoreApplication::translate("CoinRow", "No Price Data"));
    }
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' '));
}

namespace {

// The change view's width: triangle, spacing, text.
int changeWidth(const CoinRow::Change &change, const QFontMetrics &metrics) {
    return CoinRow::triangleSize + spacing / 2 + metrics.horizontalAdvance(change.text);
}

// Draws the change view with its right edge at right, centred on centreY.
void paintChange(QPainter *painter, const CoinRow::Change &change, const QFont &font, int right,
                 int centreY) {
    const QFontMetrics metrics(font);
    const int textWidth = metrics.horizontalAdvance(change.text);
    const QRect textRect(right - textWidth, centreY - metrics.height() / 2, textWidth,
                         metrics.height());
    const int triangleLeft = textRect.left() - spacing / 2 - CoinRow::triangleSize;
    const QRectF triangle(triangleLeft, centreY - CoinRow::triangleSize / 2.0,
                          CoinRow::triangleSize, CoinRow::triangleSize);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(change.direction == CoinRow::Direction::Rise ? TriangleUp::path(triangle)
                                                                   : TriangleDown::path(triangle),
                      change.color);
    painter->setFont(font);
    painter->setPen(change.color);
    painter->drawText(textRect, Qt::AlignRight | Qt::AlignVCenter, change.text);
    painter->restore();
}

} // namespace

void CoinRow::paint(QPainter *painter, const QRect &rect, const QPalette &palette,
                    const QFont &font, const QPixmap &logo, bool selected,
                    const QPixmap &sparkline) const {
    painter->save();
    // On the highlight the change keeps its colour only where that stays readable; the triangle
    // still tells a rise from a fall.
    std::optional<Change> change = m_change;
    if (change && selected)
        change->color = changeColorOnHighlight(change->color, palette);
    const QRect content = rect.adjusted(sideMargin, verticalPadding, -sideMargin, -verticalPadding);
    const int centreY = content.center().y();

    // Identity: the outline stroked inside its 40 x 40 frame, the logo in a 28 x 28 circle.
    const QRectF outline(content.left(), content.top() + (content.height() - outlineSize) / 2.0,
                         outlineSize, outlineSize);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(outlineColor(), outlineWidth));
    painter->setBrush(Qt::NoBrush);
    const qreal inset = outlineWidth / 2;
    painter->drawRoundedRect(outline.adjusted(inset, inset, -inset, -inset), outlineRadius - inset,
                             outlineRadius - inset);
    if (!logo.isNull()) {
        const QRectF logoRect(outline.center().x() - logoSize / 2.0,
                              outline.center().y() - logoSize / 2.0, logoSize, logoSize);
        painter->drawPixmap(logoRect, logo, QRectF(QPointF(0, 0), logo.size()));
    }
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics boldMetrics(bold);
    const QFontMetrics metrics(font);
    const int textLeft = content.left() + outlineSize + spacing;
    const int textWidth = identityWidth - outlineSize - spacing;
    const int textTop = centreY - (boldMetrics.height() + metrics.height()) / 2;
    painter->setPen(palette.color(QPalette::Text));
    painter->setFont(bold);
    painter->drawText(QRect(textLeft, textTop, textWidth, boldMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      boldMetrics.elidedText(m_symbol, Qt::ElideRight, textWidth));
    painter->setFont(font);
    painter->drawText(QRect(textLeft, textTop + boldMetrics.height(), textWidth, metrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      metrics.elidedText(m_name, Qt::ElideRight, textWidth));

    int priceLeft = content.left() + identityWidth + spacing;
    if (m_showsSparkline) {
        const QRect graph = sparklineRect(rect);
        if (sparkline.isNull())
            Sparkline::paint(painter, graph, m_sparkline, m_sparklineColor, sparklineLineWidth);
        else
            painter->drawPixmap(graph.left() - SparklineCache::edge, graph.top(), sparkline);
        priceLeft += sparklineWidth + spacing;
    }

    QFont priceFont = font;
    priceFont.setPixelSize(priceFontPixels);
    priceFont.setBold(false);
    const QFontMetrics priceMetrics(priceFont);
    const QRect priceArea(priceLeft, content.top(), content.right() + 1 - priceLeft,
                          content.height());
    painter->setFont(priceFont);
    painter->setPen(palette.color(QPalette::Text));
    if (!m_priceText) {
        painter->drawText(priceArea, Qt::AlignRight | Qt::AlignVCenter,
                          QCoreApplication::translate("CoinRow", "No Price Data"));
    } else if (isTwoLine()) {
        const int lineHeight = priceMetrics.height();
        const int top = centreY - (lineHeight + metrics.height()) / 2;
        painter->drawText(QRect(priceArea.left(), top, priceArea.width(), lineHeight),
                          Qt::AlignRight | Qt::AlignVCenter,
                          priceMetrics.elidedText(*m_priceText, Qt::ElideLeft, priceArea.width()));
        if (change)
            paintChange(painter, *change, font, priceArea.right() + 1,
                        top + lineHeight + metrics.height() / 2);
    } else {
        int right = priceArea.right() + 1;
        if (change) {
            paintChange(painter, *change, font, right, centreY);
            right -= changeWidth(*change, metrics) + spacing;
        }
        const QRect priceRect(priceArea.left(), priceArea.top(), right - priceArea.left(),
                              priceArea.height());
        painter->setFont(priceFont);
        painter->setPen(palette.color(QPalette::Text));
        painter->drawText(
            priceRect, Qt::AlignRight | Qt::AlignVCenter,
            priceMetrics.elidedText(*m_priceText, Qt::ElideLeft, std::max(0, priceRect.width())));
    }
    painter->restore();
}
