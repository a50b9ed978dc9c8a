#pragma once

#include "views/PopupMetrics.h"
#include "views/SparklineCache.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QUrl>

#include <optional>

class Coin;
class PriceSources;
enum class SparklineColor;
class QPainter;
class QPalette;
class QRect;

// One favourite coin as the popup's list shows it: logo in a rounded outline, upper-case symbol
// over the name, the 7-day sparkline when asked for and available, and the price with its 24-hour
// change (or "No Price Data"). Made anew for each paint from the coin and the price sources.
class CoinRow final {
public:
    enum class Direction { Rise, Fall };
    struct Change {
        Direction direction = Direction::Fall;
        QColor color;
        QString text;

        bool operator==(const Change &other) const = default;
    };

    // Sizes in device-independent pixels.
    static constexpr int identityWidth = 135;
    static constexpr int sparklineWidth = 90;
    static constexpr qreal sparklineLineWidth = 1.5;
    static constexpr int triangleSize = 10;
    static constexpr int priceFontPixels = 16;
    // How far a price too wide for its place may step its font down, and how narrow the symbol
    // and name may become to make room for it.
    static constexpr int minPriceFontPixels = 9;
    static constexpr int minIdentityTextWidth = 40;

    // Where the row's parts go in its rectangle, and the texts as they are drawn there: the price
    // takes the width it needs, the symbol and name give way (elided at their end), and only then
    // the price's font steps down. A figure still too wide is cut at its end within its place,
    // never drawn over its neighbours.
    struct Layout {
        QRect symbolRect;
        QRect nameRect;
        // The row's font, bold.
        QFont symbolFont;
        QString symbol;
        QString name;
        QRect sparklineRect;
        int priceFontPixels = CoinRow::priceFontPixels;
        // The price, or "No Price Data".
        QRect priceRect;
        QString price;
        // The change view (triangle and text), when it is drawn.
        QRect changeRect;
        QString change;
    };

    CoinRow(const Coin &coin, const PriceSources &sources, bool showSparkline, bool dark);

    // The rise colour of the light appearance.
    static QColor lightThemeUpColor();
    static QColor riseColor(bool dark);
    static QColor fallColor(bool dark);
    static QColor outlineColor();
    // The sparkline's plain red or green.
    static QColor sparklineColor(SparklineColor color);
    // A rise only when c > 0; zero, negative zero and NaN are falls.
    static Change changeFor(float percentage, bool dark);
    // "%.2f" without a locale, then "%".
    static QString changeText(float percentage);
    // A dark window colour means the dark appearance.
    static bool isDark(const QPalette &palette);
    // The contrast ratio of two colours, from 1 (equal) to 21 (black and white).
    static double contrastRatio(const QColor &a, const QColor &b);
    // The change colour as a selected row draws it: kept where it reads well on the highlight,
    // else the palette's text colour that reads best there.
    static QColor changeColorOnHighlight(const QColor &color, const QPalette &palette);
    static int height() { return PopupMetrics::rowHeight + 2 * PopupMetrics::verticalPadding; }

    const QString &symbol() const { return m_symbol; }
    const QString &name() const { return m_name; }
    const QUrl &image() const { return m_image; }
    // Sign and display price; nothing when the coin has no display price.
    const std::optional<QString> &priceText() const { return m_priceText; }
    const std::optional<Change> &change() const { return m_change; }
    bool showsSparkline() const { return m_showsSparkline; }
    // Price above the change: only with a price and a shown sparkline.
    bool isTwoLine() const { return m_priceText && m_showsSparkline; }

    // The row's parts in its rectangle, for its font.
    Layout layout(const QRect &rect, const QFont &font) const;

    // Where the sparkline goes in a row's rectangle while the symbol and name keep their width.
    static QRect sparklineRect(const QRect &rowRect);
    // The sparkline as drawn in a row's rectangle; the halo edges the line on a highlight.
    SparklineCache::Look sparklineLook(const QRect &rowRect, qreal devicePixelRatio,
                                       const QColor &halo = {}) const;

    // Rows are equal when they draw the same.
    bool operator==(const CoinRow &other) const = default;

    // What the row shows, for screen readers: "BTC Bitcoin $64,000.50 up 5.50%".
    QString accessibleName() const;

    // Paints the row; a selected row draws its texts in the highlight's text colour. The
    // sparkline comes from the pixmap when one is given (drawn by SparklineCache from
    // sparklineLook()), else it is drawn here.
    void paint(QPainter *painter, const QRect &rect, const QPalette &palette, const QFont &font,
               const QPixmap &logo, bool selected = false, const QPixmap &sparkline = {}) const;

private:
    QString m_symbol;
    QString m_name;
    QUrl m_image;
    std::optional<QString> m_priceText;
    std::optional<Change> m_change;
    bool m_showsSparkline = false;
    QList<double> m_sparkline;
    QColor m_sparklineColor;
};
