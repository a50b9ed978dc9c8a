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

// The text's width in whole pixels, rounded up so that it fits what it is measured for.
int advance(const QFont &font, const QString &text) {
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

// The change view's width: triangle, spacing, text.
int changeWidth(const QString &text, const QFont &font) {
    return CoinRow::triangleSize + spacing / 2 + advance(font, text);
}

QFont priceFont(const QFont &font, int pixels) {
    QFont price = font;
    price.setPixelSize(pixels);
    price.setBold(false);
    return price;
}

// The text as wide as it is, or cut at its end to the width.
QString fitted(const QString &text, const QFont &font, int width) {
    if (advance(font, text) <= width)
        return text;
    return QFontMetrics(font).elidedText(text, Qt::ElideRight, std::max(0, width));
}

// Draws the change view in its rectangle: the triangle, then the text, right-aligned.
void paintChange(QPainter *painter, const CoinRow::Change &change, const QString &text,
                 const QFont &font, const QRect &rect) {
    const int textWidth = advance(font, text);
    const int centreY = rect.top() + rect.height() / 2;
    const QRect textRect(rect.right() + 1 - textWidth, rect.top(), textWidth, rect.height());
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
    painter->drawText(textRect, Qt::AlignRight | Qt::AlignVCenter, text);
    painter->restore();
}

} // namespace

CoinRow::Layout CoinRow::layout(const QRect &rect, const QFont &font) const {
    Layout layout;
    const QRect content = rect.adjusted(sideMargin, verticalPadding, -sideMargin, -verticalPadding);
    const int centreY = content.center().y();
    const QFontMetrics metrics(font);
    const QString price =
        m_priceText.value_or(QCoreApplication::translate("CoinRow", "No Price Data"));
    const bool withChange = m_priceText && m_change;
    const int changeNeeds = withChange ? changeWidth(m_change->text, font) : 0;

    // The price block's width for a price font, and the room it has beside the identity texts.
    // In the two-line form the change has a line of its own.
    const auto needed = [&](int pixels) {
        const int priceWidth = advance(priceFont(font, pixels), price);
        return withChange && !isTwoLine() ? priceWidth + spacing + changeNeeds : priceWidth;
    };
    const int textLeft = content.left() + outlineSize + spacing;
    const int graphWidth = m_showsSparkline ? sparklineWidth + spacing : 0;
    const auto room = [&](int textWidth) {
        return content.right() + 1 - (textLeft + textWidth + spacing + graphWidth);
    };
    const int fullTextWidth = identityWidth - outlineSize - spacing;
    int textWidth = fullTextWidth;
    if (const int missing = needed(priceFontPixels) - room(textWidth); missing > 0)
        textWidth = std::max(minIdentityTextWidth, textWidth - missing);
    int pixels = priceFontPixels;
    while (pixels > minPriceFontPixels && needed(pixels) > room(textWidth))
        --pixels;
    layout.priceFontPixels = pixels;

    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics boldMetrics(bold);
    const int textTop = centreY - (boldMetrics.height() + metrics.height()) / 2;
    layout.symbolRect = QRect(textLeft, textTop, textWidth, boldMetrics.height());
    layout.nameRect = QRect(textLeft, textTop + boldMetrics.height(), textWidth, metrics.height());
    layout.symbol = fitted(m_symbol, bold, textWidth);
    layout.name = fitted(m_name, font, textWidth);

    const int graphLeft = textLeft + textWidth + spacing;
    if (m_showsSparkline) {
        layout.sparklineRect = sparklineRect(rect);
        layout.sparklineRect.moveLeft(graphLeft);
    }
    const int areaLeft = graphLeft + graphWidth;
    const int areaRight = content.right() + 1;
    const int area = std::max(0, areaRight - areaLeft);

    const QFont shownPriceFont = priceFont(font, pixels);
    layout.price = fitted(price, shownPriceFont, area);
    const int priceWidth = std::min(area, advance(shownPriceFont, layout.price));
    const int lineHeight = QFontMetrics(shownPriceFont).height();
    if (!withChange) {
        layout.priceRect =
            QRect(areaRight - priceWidth, content.top(), priceWidth, content.height());
        return layout;
    }
    // The change's text as it fits in the width left for it.
    const auto changeIn = [&](int width) {
        const QString text = fitted(m_change->text, font, width - triangleSize - spacing / 2);
        return !text.isEmpty() && changeWidth(text, font) <= width ? text : QString();
    };
    if (isTwoLine()) {
        const int top = centreY - (lineHeight + metrics.height()) / 2;
        layout.priceRect = QRect(areaRight - priceWidth, top, priceWidth, lineHeight);
        layout.change = changeIn(area);
        const int width = changeWidth(layout.change, font);
        layout.changeRect = QRect(areaRight - width, top + lineHeight, width, metrics.height());
    } else {
        layout.change = changeIn(area - priceWidth - spacing);
        const int width = changeWidth(layout.change, font);
        layout.changeRect =
            QRect(areaRight - width, centreY - metrics.height() / 2, width, metrics.height());
        const int priceRight =
            layout.change.isEmpty() ? areaRight : layout.changeRect.left() - spacing;
        layout.priceRect =
            QRect(priceRight - priceWidth, content.top(), priceWidth, content.height());
    }
    if (layout.change.isEmpty())
        layout.changeRect = QRect();
    return layout;
}

void CoinRow::paint(QPainter *painter, const QRect &rect, const QPalette &palette,
                    const QFont &font, const QPixmap &logo, bool selected,
                    const QPixmap &sparkline) const {
    painter->save();
    // On the highlight the change keeps its colour only where that stays readable; the triangle
    // still tells a rise from a fall.
    std::optional<Change> change = m_change;
    if (change && selected)
        change->color = changeColorOnHighlight(change->color, palette);
    const QColor textColor = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    const QRect content = rect.adjusted(sideMargin, verticalPadding, -sideMargin, -verticalPadding);
    const Layout parts = layout(rect, font);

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
    painter->setPen(textColor);
    painter->setFont(bold);
    painter->drawText(parts.symbolRect, Qt::AlignLeft | Qt::AlignVCenter, parts.symbol);
    painter->setFont(font);
    painter->drawText(parts.nameRect, Qt::AlignLeft | Qt::AlignVCenter, parts.name);

    if (m_showsSparkline) {
        const QRect &graph = parts.sparklineRect;
        if (sparkline.isNull())
            Sparkline::paint(painter, graph, m_sparkline, m_sparklineColor, sparklineLineWidth);
        else
            painter->drawPixmap(graph.left() - SparklineCache::edge, graph.top(), sparkline);
    }

    painter->setFont(priceFont(font, parts.priceFontPixels));
    painter->setPen(textColor);
    painter->drawText(parts.priceRect, Qt::AlignRight | Qt::AlignVCenter, parts.price);
    if (change && !parts.change.isEmpty())
        paintChange(painter, *change, parts.change, font, parts.changeRect);
    painter->restore();
}
