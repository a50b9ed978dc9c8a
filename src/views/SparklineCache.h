#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

// The favourites' sparklines, drawn once per change of a coin's points, colour or size and kept
// as pixmaps per coin: a curve of some 170 antialiased segments costs far more to stroke than a
// pixmap costs to copy, and rows are painted again for every hover, scroll and selection.
class SparklineCache final {
public:
    struct Look {
        QList<double> points;
        QColor color;
        // A contrasting edge around the line (on a selected row's highlight); none when invalid.
        QColor halo;
        QSize size;
        qreal devicePixelRatio = 1;

        bool operator==(const Look &other) const = default;
    };
    using Renderer = std::function<QPixmap(const Look &look, qreal lineWidth)>;

    // The pixmap reaches this far left and right of the graph, for the line's round caps.
    static constexpr int edge = 2;
    // The halo's width on each side of the line.
    static constexpr qreal haloWidth = 1.5;
    // Coins kept at most; more start the cache afresh (removed favourites leave theirs behind).
    static constexpr qsizetype capacity = 64;

    explicit SparklineCache(qreal lineWidth, Renderer renderer = &SparklineCache::render);

    // The coin's sparkline as it looks now: drawn again only when its look changed.
    QPixmap pixmap(const QString &coinId, const Look &look);

    // Draws the line on a transparent pixmap of the look's size widened by the edge on both sides.
    static QPixmap render(const Look &look, qreal lineWidth);

private:
    struct Entry {
        Look look;
        QPixmap pixmap;
    };
    qreal m_lineWidth;
    Renderer m_renderer;
    QHash<QString, Entry> m_entries;
};
