#include "TestEnvironment.h"
#include "TestPriceSources.h"
#include "market/Coin.h"
#include "views/CoinRow.h"
#include "views/CoinRowDelegate.h"
#include "views/FavoritesModel.h"
#include "views/SparklineCache.h"

#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QStandardItemModel>
#include <QTest>

#include <algorithm>

namespace {

SparklineCache::Look look() {
    return {{1.0, 3.0, 2.0, 4.0}, QColor(0, 255, 0), QColor(), QSize(90, 32), 1};
}

// How many columns of the image hold a pixel close to white (each channel at 200 or more): the
// line is red and the highlight blue, so only an edge of the highlighted-text colour gives one.
int columnsWithWhite(const QImage &image) {
    int columns = 0;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::min({pixel.red(), pixel.green(), pixel.blue()}) >= 200) {
                ++columns;
                break;
            }
        }
    }
    return columns;
}

bool hasColor(const QImage &image, const QColor &color) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == color)
                return true;
    return false;
}

} // namespace

Q_DECLARE_METATYPE(SparklineCache::Look)

class TestSparklineCache : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TestEnvironment::isolateSettings(); }

    // A coin's sparkline is drawn again only when something it shows changed.
    void drawnOncePerChange_data() {
        QTest::addColumn<QString>("secondCoin");
        QTest::addColumn<SparklineCache::Look>("second");
        QTest::addColumn<int>("renders");

        QTest::newRow("same look") << "bitcoin" << look() << 1;
        SparklineCache::Look points = look();
        points.points.last() = 5.0;
        QTest::newRow("new points") << "bitcoin" << points << 2;
        SparklineCache::Look colour = look();
        colour.color = QColor(255, 0, 0);
        QTest::newRow("new colour") << "bitcoin" << colour << 2;
        SparklineCache::Look size = look();
        size.size = QSize(90, 40);
        QTest::newRow("new size") << "bitcoin" << size << 2;
        SparklineCache::Look halo = look();
        halo.halo = Qt::white;
        QTest::newRow("selected") << "bitcoin" << halo << 2;
        SparklineCache::Look ratio = look();
        ratio.devicePixelRatio = 2;
        QTest::newRow("other screen") << "bitcoin" << ratio << 2;
        QTest::newRow("other coin") << "ethereum" << look() << 2;
    }

    void drawnOncePerChange() {
        QFETCH(QString, secondCoin);
        QFETCH(SparklineCache::Look, second);
        QFETCH(int, renders);
        int drawn = 0;
        SparklineCache cache(1.5, [&](const SparklineCache::Look &l, qreal width) {
            ++drawn;
            return SparklineCache::render(l, width);
        });
        const QPixmap first = cache.pixmap(QStringLiteral("bitcoin"), look());
        QVERIFY(!first.isNull());
        // Painting the row again, as hover and scrolling do, draws nothing.
        cache.pixmap(QStringLiteral("bitcoin"), look());
        QCOMPARE(drawn, 1);
        const QPixmap again = cache.pixmap(secondCoin, second);
        QCOMPARE(drawn, renders);
        QCOMPARE(again.cacheKey() == first.cacheKey(), renders == 1);
    }

    void pixmapHoldsTheGraphAndItsCaps() {
        const QPixmap pixmap = SparklineCache::render(look(), 1.5);
        QCOMPARE(pixmap.size(), QSize(90 + 2 * SparklineCache::edge, 32));
        const QImage image = pixmap.toImage();
        // The line's own colour, and nothing drawn beyond the graph's edges but the caps.
        bool green = false;
        for (int y = 0; y < image.height(); ++y)
            green = green || image.pixelColor(image.width() / 2, y) == QColor(0, 255, 0);
        QVERIFY(green);
        for (int y = 0; y < image.height(); ++y)
            QCOMPARE(image.pixelColor(0, y).alpha(), 0);
    }

    // On a selected row's highlight the line is edged with the highlighted-text colour, so that
    // red or green stays readable on any highlight.
    void selectedRowEdgesTheLine_data() {
        QTest::addColumn<bool>("selected");
        QTest::newRow("selected") << true;
        QTest::newRow("not selected") << false;
    }

    void selectedRowEdgesTheLine() {
        QFETCH(bool, selected);
        const TestPriceSources sources;
        const auto coin = Coin::fromJson(JsonMap(QJsonObject{
            {"id", "bitcoin"},
            {"symbol", "btc"},
            {"name", "Bitcoin"},
            {"current_price", 64000.5},
            {"sparkline_in_7d", QJsonObject{{"price", QJsonArray{4.0, 1.0, 3.0, 2.0}}}}}));
        QStandardItemModel model(1, 1);
        model.setData(model.index(0, 0), QVariant::fromValue(coin), FavoritesModel::CoinRole);
        CoinRowDelegate delegate(&sources, nullptr, [] { return true; });

        const QColor highlight(48, 140, 198);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 400, CoinRow::height());
        option.font = QApplication::font();
        option.palette.setColor(QPalette::Highlight, highlight);
        option.palette.setColor(QPalette::HighlightedText, Qt::white);
        option.state =
            QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        image.fill(highlight);
        QPainter painter(&image);
        delegate.paint(&painter, option, model.index(0, 0));
        painter.end();

        const QImage graph = image.copy(CoinRow::sparklineRect(option.rect));
        // The line falls (first point above the last): plain red, edged only when selected.
        QVERIFY(hasColor(graph, QColor(255, 0, 0)));
        const int white = columnsWithWhite(graph);
        if (selected)
            QVERIFY2(white > graph.width() * 3 / 4, qPrintable(QString::number(white)));
        else
            QCOMPARE(white, 0);
    }
};

QTEST_MAIN(TestSparklineCache)
#include "tst_sparklinecache.moc"
