/*
 * Turns a coin and the price sources into the texts and colours a row draws, then lays them out
 * and paints them. The constructor resolves everything once; layout() places the identity texts,
 * the optional sparkline and the price with its change in a rectangle for a font, and paint()
 * draws from that layout, so measuring and drawing agree. Static helpers pick the rise, fall and
 * outline colours and keep the change readable on a highlight, and accessibleName() gives the same
 * facts as text.
 */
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
    // Without a display price m_priceText stays empty, and layout() and accessibleName() fall back
    // to "No Price Data".
    if (const std::optional<QString> price = coin.displayPrice(sources))
        m_priceText = sources.currencySign() + *price;
    if (coin.price_change_percentage_24h)
        m_change = changeFor(*coin.price_change_percentage_24h, dark);
    if (m_showsSparkline) {
        // Copied only when shown, so rows that hide the graph compare equal whatever data their
        // coins had.
        m_sparkline = *coin.sparkline_7d;
        // A coin without a sparkline colour draws red.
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
    // Any value other than Red gives green.
    return color == SparklineColor::Red ? QColor::fromRgb(255, 0, 0) : QColor::fromRgb(0, 255, 0);
}

QRect CoinRow::sparklineRect(const QRect &rowRect) {
    // The graph starts after the full identity width and is inset 4 pixels inside the vertical
    // padding at top and bottom: a row 60 high with padding 6 gives a graph at top 10, 40 high.
    return {rowRect.left() + sideMargin + identityWidth + spacing,
            rowRect.top() + verticalPadding + 4, sparklineWidth,
            rowRect.height() - 2 * verticalPadding - 8};
}

SparklineCache::Look CoinRow::sparklineLook(const QRect &rowRect, qreal devicePixelRatio,
                                            const QColor &halo) const {
    // Only the rectangle's size enters the look; where the row sits does not change it.
    return {m_sparkline, m_sparklineColor, halo, sparklineRect(rowRect).size(), devicePixelRatio};
}

CoinRow::Change CoinRow::changeFor(float percentage, bool dark) {
    // One test picks both the direction and its colour, so they always agree.
    const bool rise = percentage > 0;
    return {rise ? Direction::Rise : Direction::Fall, rise ? riseColor(dark) : fallColor(dark),
            changeText(percentage)};
}

QString CoinRow::changeText(float percentage) {
    // printf's "%.2f" as the C locale writes it: snprintf would follow the C library's numeric
    // locale, which the application takes from the environment (a comma in German).
    std::array<char, 64> buffer{};
    // Fixed form with two decimals: 5.5 gives "5.50", -3.456 gives "-3.46". A float's largest
    // value takes 39 digits plus sign, point and two decimals, which fits the 64 bytes.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                      double(percentage), std::chars_format::fixed, 2);
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data()) + QLatin1Char('%');
}

bool CoinRow::isDark(const QPalette &palette) {
    // Lightness runs from 0 to 255; below the midpoint counts as dark.
    return palette.color(QPalette::Window).lightness() < 128;
}

double CoinRow::contrastRatio(const QColor &a, const QColor &b) {
    // Relative luminance of sRGB colours.
    const auto luminance = [](const QColor &color) {
        const auto channel = [](double value) {
            // The sRGB transfer curve undone per channel: 0.5 becomes about 0.214.
            return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
               0.0722 * channel(color.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // Order of the colours does not matter; black on white gives (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor CoinRow::changeColorOnHighlight(const QColor &color, const QPalette &palette) {
    // What normal-sized text needs to be read easily.
    constexpr double readable = 4.5;
    const QColor highlight = palette.color(QPalette::Highlight);
    // The change's own colour is kept whenever it already reads well on the highlight.
    if (contrastRatio(color, highlight) >= readable)
        return color;
    const QColor highlighted = palette.color(QPalette::HighlightedText);
    const QColor text = palette.color(QPalette::Text);
    // Otherwise the better-contrasting of the two text colours wins, a tie going to the
    // highlighted-text colour.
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
            // The minus is dropped because "down" already says it: "-3.46%" is read as "down
            // 3.46%".
            if (text.startsWith(QLatin1Char('-')))
                text.remove(0, 1);
            parts.append(text);
        }
    } else {
        // With no price the change is left out even if the coin has one.
        parts.append(QCoreApplication::translate("CoinRow", "No Price Data"));
    }
    // An empty symbol or name is dropped so the join leaves no double spaces.
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' '));
}

namespace {

// The text's width in whole pixels, rounded up so that it fits what it is measured for.
int advance(const QFontMetricsF &metrics, const QString &text) {
    // A width of 47.2 becomes 48, so an ellipsis is never cut for want of a fraction.
    return int(std::ceil(metrics.horizontalAdvance(text)));
}

// The change view's width for its text's width: triangle, spacing, text.
int changeWidth(int textWidth) {
    return CoinRow::triangleSize + spacing / 2 + textWidth;
}

QFont priceFont(const QFont &font, int pixels) {
    QFont price = font;
    price.setPixelSize(pixels);
    // Cleared in case the row's font is bold: the price is always regular weight.
    price.setBold(false);
    return price;
}

// The text, measured as textWidth wide, as it is when it fits the width, else cut at its end.
QString fitted(const QString &text, int textWidth, const QFontMetricsF &metrics, int width) {
    // The width is passed in already measured, so text that fits is not measured again.
    if (textWidth <= width)
        return text;
    // A negative width is clamped to 0 before eliding.
    return metrics.elidedText(text, Qt::ElideRight, std::max(0, width));
}

// Draws the change view in its rectangle, which is as wide as the view: the triangle at its
// left, then the text.
void paintChange(QPainter *painter, const CoinRow::Change &change, const QString &text,
                 const QFont &font, const QRect &rect) {
    const int centreY = rect.top() + rect.height() / 2;
    // The text takes the room after the triangle and half a spacing, right-aligned so it ends at
    // the view's right edge.
    const QRect textRect = rect.adjusted(CoinRow::triangleSize + spacing / 2, 0, 0, 0);
    const QRectF triangle(rect.left(), centreY - CoinRow::triangleSize / 2.0, CoinRow::triangleSize,
                          CoinRow::triangleSize);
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
    // Side margins and vertical padding are taken off once; every other position is measured
    // inside this rectangle.
    const QRect content = rect.adjusted(sideMargin, verticalPadding, -sideMargin, -verticalPadding);
    const int centreY = content.center().y();
    // Rows repaint on every price and hover: each text is measured once per font.
    const QFontMetricsF metrics(font);
    const int nameHeight = QFontMetrics(font).height();
    const QString price =
        m_priceText.value_or(QCoreApplication::translate("CoinRow", "No Price Data"));
    // A change is laid out only alongside a price, matching accessibleName().
    const bool withChange = m_priceText && m_change;
    const int changeTextWidth = withChange ? advance(metrics, m_change->text) : 0;

    // The price block's width for the price's width, and the room it has beside the identity
    // texts. In the two-line form the change has a line of its own.
    const auto needed = [&](int priceWidth) {
        return withChange && !isTwoLine() ? priceWidth + spacing + changeWidth(changeTextWidth)
                                          : priceWidth;
    };
    const int textLeft = content.left() + outlineSize + spacing;
    const int graphWidth = m_showsSparkline ? sparklineWidth + spacing : 0;
    const auto room = [&](int textWidth) {
        // The +1 turns QRect's inclusive right edge into an exclusive one, so room is a true pixel
        // count.
        return content.right() + 1 - (textLeft + textWidth + spacing + graphWidth);
    };
    const int fullTextWidth = identityWidth - outlineSize - spacing;
    int textWidth = fullTextWidth;
    QFont shownPriceFont = priceFont(font, priceFontPixels);
    QFontMetricsF priceMetrics(shownPriceFont);
    int priceWidth = advance(priceMetrics, price);
    // First the symbol and name give up the shortfall, never below 40: with a full width of 80,
    // missing 20 leaves 60, while missing 50 stops at 40.
    if (const int missing = needed(priceWidth) - room(textWidth); missing > 0)
        textWidth = std::max(minIdentityTextWidth, textWidth - missing);
    int pixels = priceFontPixels;
    // Then the price font steps down one pixel at a time, re-measured each step, to 9 at the
    // least; a price still too wide is elided below.
    while (pixels > minPriceFontPixels && needed(priceWidth) > room(textWidth)) {
        shownPriceFont.setPixelSize(--pixels);
        priceMetrics = QFontMetricsF(shownPriceFont);
        priceWidth = advance(priceMetrics, price);
    }
    layout.priceFontPixels = pixels;

    layout.symbolFont = font;
    layout.symbolFont.setBold(true);
    const QFontMetricsF boldMetrics(layout.symbolFont);
    const int symbolHeight = QFontMetrics(layout.symbolFont).height();
    // Symbol and name are centred vertically as one pair.
    const int textTop = centreY - (symbolHeight + nameHeight) / 2;
    layout.symbolRect = QRect(textLeft, textTop, textWidth, symbolHeight);
    layout.nameRect = QRect(textLeft, textTop + symbolHeight, textWidth, nameHeight);
    layout.symbol = fitted(m_symbol, advance(boldMetrics, m_symbol), boldMetrics, textWidth);
    layout.name = fitted(m_name, advance(metrics, m_name), metrics, textWidth);

    const int graphLeft = textLeft + textWidth + spacing;
    if (m_showsSparkline) {
        layout.sparklineRect = sparklineRect(rect);
        // The graph follows the identity text, which may have been narrowed, instead of staying at
        // its full-width place.
        layout.sparklineRect.moveLeft(graphLeft);
    }
    const int areaLeft = graphLeft + graphWidth;
    const int areaRight = content.right() + 1;
    // Clamped so a crowded row gives the price an empty area, not a negative one.
    const int area = std::max(0, areaRight - areaLeft);

    layout.price = fitted(price, priceWidth, priceMetrics, area);
    if (priceWidth > area)
        priceWidth = std::min(area, advance(priceMetrics, layout.price));
    const int lineHeight = QFontMetrics(shownPriceFont).height();
    if (!withChange) {
        // Without a change the price is right-aligned over the content's whole height.
        layout.priceRect =
            QRect(areaRight - priceWidth, content.top(), priceWidth, content.height());
        return layout;
    }
    // The change's text as it fits in the width left for it: the area's width on a line of its
    // own, else what the price leaves.
    const int changeRoom = isTwoLine() ? area : area - priceWidth - spacing;
    // What is left for the text once the triangle and half a spacing are taken off.
    const int textRoom = changeRoom - triangleSize - spacing / 2;
    layout.change = fitted(m_change->text, changeTextWidth, metrics, textRoom);
    const int width = changeWidth(changeTextWidth <= textRoom ? changeTextWidth
                                                              : advance(metrics, layout.change));
    // When even the elided view does not fit, the text is cleared and nothing of the change is
    // drawn.
    if (width > changeRoom)
        layout.change.clear();
    if (isTwoLine()) {
        // In the two-line form price and change are stacked and centred as a pair, each
        // right-aligned.
        const int top = centreY - (lineHeight + nameHeight) / 2;
        layout.priceRect = QRect(areaRight - priceWidth, top, priceWidth, lineHeight);
        layout.changeRect = QRect(areaRight - width, top + lineHeight, width, nameHeight);
    } else {
        layout.changeRect = QRect(areaRight - width, centreY - nameHeight / 2, width, nameHeight);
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
    // The layout is computed again on each paint, from the same rectangle and font that paint
    // uses.
    const Layout parts = layout(rect, font);

    // Identity: the outline stroked inside its 40 x 40 frame, the logo in a 28 x 28 circle.
    const QRectF outline(content.left(), content.top() + (content.height() - outlineSize) / 2.0,
                         outlineSize, outlineSize);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(outlineColor(), outlineWidth));
    painter->setBrush(Qt::NoBrush);
    // Half the pen width is inset so the whole stroke stays inside the outline's frame.
    const qreal inset = outlineWidth / 2;
    painter->drawRoundedRect(outline.adjusted(inset, inset, -inset, -inset), outlineRadius - inset,
                             outlineRadius - inset);
    if (!logo.isNull()) {
        const QRectF logoRect(outline.center().x() - logoSize / 2.0,
                              outline.center().y() - logoSize / 2.0, logoSize, logoSize);
        // The whole logo pixmap is scaled into the logo rectangle centred on the outline.
        painter->drawPixmap(logoRect, logo, QRectF(QPointF(0, 0), logo.size()));
    }
    painter->setPen(textColor);
    painter->setFont(parts.symbolFont);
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
    // Drawn only when the layout kept text for it.
    if (change && !parts.change.isEmpty())
        paintChange(painter, *change, parts.change, font, parts.changeRect);
    painter->restore();
}
