/*
 * Tests one coin row of the favourites list: how it formats and colours the 24-hour change, which
 * form it takes, its accessible name, and how it paints. Each row is built from JSON through
 * Coin::fromJson on top of fixed bitcoin fields. It is then painted in one of two ways: into a
 * QImage, to check pixel colours, or into a recording paint device whose engine keeps every text,
 * shape and pixmap with its bounds in device space, so placement, overlap and text colour can be
 * checked without reading pixels. Some tests paint through CoinRowDelegate over a one-row
 * QStandardItemModel, selected or not, as the list does. init resets the exchange-rate model and
 * the standard store before each test, so that currency and sparkline settings do not carry over
 * from one test to the next.
 */
#include "TestEnvironment.h"
#include "TestPriceSources.h"
#include "feeds/ExchangeRate.h"
#include "market/Coin.h"
#include "platform/desktop/Sparkline.h"
#include "settings/SettingsKeys.h"
#include "views/CoinRow.h"
#include "views/CoinRowDelegate.h"
#include "views/FavoritesModel.h"
#include "views/TriangleDown.h"
#include "views/TriangleUp.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPaintEngine>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QTest>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// Starts from the id "bitcoin", symbol "btc" and name "Bitcoin", then inserts each given field;
// QJsonObject::insert replaces an existing key, so a field named "name" would override the default
// rather than be added twice.
std::shared_ptr<Coin> coin(const QJsonObject &fields) {
    QJsonObject json{{"id", "bitcoin"}, {"symbol", "btc"}, {"name", "Bitcoin"}};
    for (auto it = fields.begin(); it != fields.end(); ++it)
        json.insert(it.key(), it.value());
    return Coin::fromJson(JsonMap(json));
}

// A priced coin with a 5.5 % rise and four weekly points that end above where they start.
// sparklinePainted's "rising" row uses the same points and expects green.
QJsonObject withSparkline() {
    return {{"current_price", 64000.5},
            {"price_change_percentage_24h", 5.5},
            {"sparkline_in_7d", QJsonObject{{"price", QJsonArray{1.0, 3.0, 2.0, 4.0}}}}};
}

// White base and black text, so CoinRow::isDark is false for this palette; paintedRow checks that
// it agrees.
QPalette lightPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    return palette;
}

// The image is filled with Base first, so any pixel still equal to Base was left untouched by the
// row. The default width of 400 matches record() and the delegate tests, which keeps the pixel and
// layout checks comparable.
QImage render(const CoinRow &row, const QPalette &palette, int width = 400) {
    QImage image(width, CoinRow::height(), QImage::Format_ARGB32);
    image.fill(palette.color(QPalette::Base));
    QPainter painter(&image);
    row.paint(&painter, image.rect(), palette, QApplication::font(), {});
    painter.end();
    return image;
}

// Whether some pixel in the rectangle has the colour (antialiasing aside).
bool hasColor(const QImage &image, const QRect &rect, const QColor &color) {
    // Both ends are inclusive because QRect's right() and bottom() are the last pixels inside it.
    // Colours are compared exactly, so blended edge pixels never match; only fully covered pixels
    // count.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.pixelColor(x, y) == color)
                return true;
    return false;
}

// A row painted by the favourites list's delegate, selected or not, on the palette's highlight.
QImage renderInList(const std::shared_ptr<Coin> &record, const QPalette &palette, bool selected) {
    // The last argument is a callable that returns false here;
    // selectedRowTextsInHighlightedTextColour returns its sparkline flag from the same place.
    const TestPriceSources sources;
    CoinRowDelegate delegate(&sources, nullptr, [] { return false; });
    QStandardItemModel model;
    auto *item = new QStandardItem;
    // The coin travels as a shared_ptr inside the QVariant under the role the delegate reads. The
    // model takes ownership of the item once appendRow is called.
    item->setData(QVariant::fromValue(record), FavoritesModel::CoinRole);
    model.appendRow(item);
    QImage image(400, CoinRow::height(), QImage::Format_ARGB32);
    // The background is the highlight when selected, so any pixel the delegate leaves untouched
    // already shows what the change must contrast with.
    image.fill(palette.color(selected ? QPalette::Highlight : QPalette::Base));
    QStyleOptionViewItem option;
    option.rect = image.rect();
    option.palette = palette;
    option.font = QApplication::font();
    option.state = QStyle::State_Enabled;
    if (selected)
        option.state |= QStyle::State_Selected;
    QPainter painter(&image);
    delegate.paint(&painter, option, model.index(0, 0));
    return image;
}

// A dark base with a strong blue highlight and white highlighted text. It is one of the
// selected-row palettes on which the change has to stay readable.
QPalette darkPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(40, 40, 43));
    palette.setColor(QPalette::Base, QColor(32, 32, 35));
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(10, 95, 200));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

// What a painter drew, as a recording device keeps it: each text with where it went and its
// colour, and the bounds of each shape and picture.
struct Drawn {
    // Text entries carry the string and the pen colour; Shape and Picture entries carry only
    // bounds, because the engine keeps no brush.
    enum Kind { Text, Shape, Picture };
    Kind kind = Text;
    QString text;
    QRectF rect;
    QColor color;
};

// A paint device with no pixels. QPainter sends every drawing call to the device's engine, which
// appends a Drawn entry for each call in drawing order.
class RecordingDevice final : public QPaintDevice {
public:
    explicit RecordingDevice(const QSize &size)
        : m_size(size) {}
    // paintEngine is const yet returns a pointer the painter writes through; this is why m_engine
    // is declared mutable.
    QPaintEngine *paintEngine() const override { return &m_engine; }
    const QList<Drawn> &drawn() const { return m_engine.drawn; }
    // A copy of the text entries in drawing order; shapes and pictures are dropped.
    QList<Drawn> texts() const {
        QList<Drawn> found;
        for (const Drawn &item : m_engine.drawn)
            if (item.kind == Drawn::Text)
                found.append(item);
        return found;
    }

protected:
    // Reports the primary screen's logical resolution, so QPainter measures fonts here as it would
    // on screen and the recorded text widths match the ones the row laid itself out with.
    int metric(PaintDeviceMetric metric) const override {
        // The screen's resolution, which the rows' font metrics are measured with.
        const int dpi = qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch());
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            // Millimetres are pixels times 25.4 divided by dpi, computed in integers. For example,
            // 400 pixels at 96 dpi gives 101600 / 960, which truncates to 105.
            return m_size.width() * 254 / (dpi * 10);
        case PdmHeightMM:
            return m_size.height() * 254 / (dpi * 10);
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return dpi;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // The pixel ratio is 1, so the scaled ratio is just the scale factor itself.
            return int(devicePixelRatioFScale());
        }
        // Any metric not listed above reads as 0.
        return 0;
    }

private:
    class Engine final : public QPaintEngine {
    public:
        // Claiming every feature makes QPainter pass each call straight to this engine instead of
        // emulating it with other primitives that would be recorded differently.
        Engine()
            : QPaintEngine(QPaintEngine::AllFeatures) {}
        // Painting needs no setup or flush; begin and end only have to succeed for the painter to
        // become active.
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        Type type() const override { return QPaintEngine::User; }
        // Only the pen and the transform are kept. The pen's colour is stored with each text, and
        // the transform maps every recorded rectangle from the painter's local coordinates into
        // device space.
        void updateState(const QPaintEngineState &state) override {
            if (state.state() & DirtyPen)
                m_pen = state.pen();
            if (state.state() & DirtyTransform)
                m_transform = state.transform();
        }
        // A text item's position is its baseline, so the box runs from the baseline minus the
        // ascent to the baseline plus the descent. For example, a baseline at y 20 with ascent 12
        // and descent 3 gives y 8 to 23. mapRect then takes the axis-aligned bounds of the
        // transformed box.
        void drawTextItem(const QPointF &at, const QTextItem &item) override {
            const QRectF rect(at.x(), at.y() - item.ascent(), item.width(),
                              item.ascent() + item.descent());
            drawn.append({Drawn::Text, item.text(), m_transform.mapRect(rect), m_pen.color()});
        }
        void drawPath(const QPainterPath &path) override {
            // Only the bounding rectangle of the transformed path is kept; the path's shape and
            // fill are lost.
            drawn.append({Drawn::Shape, {}, m_transform.map(path).boundingRect(), {}});
        }
        // The points are copied into a QPolygonF so the transform can map them; the fill mode is
        // ignored.
        void drawPolygon(const QPointF *points, int count, PolygonDrawMode) override {
            drawn.append(
                {Drawn::Shape,
                 {},
                 m_transform.map(QPolygonF(QList<QPointF>(points, points + count))).boundingRect(),
                 {}});
        }
        // Records where the pixmap lands; the pixmap itself and its source rectangle are not kept.
        void drawPixmap(const QRectF &rect, const QPixmap &, const QRectF &) override {
            drawn.append({Drawn::Picture, {}, m_transform.mapRect(rect), {}});
        }

        // Public so the outer device can return it directly as drawn().
        QList<Drawn> drawn;

    private:
        QPen m_pen;
        QTransform m_transform;
    };

    QSize m_size;
    mutable Engine m_engine;
};

// Paints the row with the light palette at the given width and returns the entries in drawing
// order; the default width of 400 matches render().
QList<Drawn> record(const CoinRow &row, int width = 400) {
    RecordingDevice device({width, CoinRow::height()});
    QPainter painter(&device);
    row.paint(&painter, QRect(0, 0, width, CoinRow::height()), lightPalette(), QApplication::font(),
              {});
    painter.end();
    return device.drawn();
}

// Builds a failure message with one line per entry. The kind is printed as its enum number: 0 for
// text, 1 for shape, 2 for picture.
QString describe(const QList<Drawn> &drawn) {
    QStringList lines;
    for (const Drawn &item : drawn) {
        const QRectF &r = item.rect;
        lines.append(QStringLiteral("%1 '%2' x %3..%4 y %5..%6")
                         .arg(item.kind)
                         .arg(item.text)
                         .arg(r.left())
                         .arg(r.right())
                         .arg(r.top())
                         .arg(r.bottom()));
    }
    return lines.join(QLatin1Char('\n'));
}

// Whether two drawn things share more than the antialiasing's fringe.
bool overlap(const QRectF &a, const QRectF &b) {
    // Each rectangle is shrunk by half a pixel on every side first. Rectangles that meet along a
    // shared band up to one pixel wide therefore do not count: a ending at 100.0 and b starting at
    // 99.5 shrink to 99.5 and 100.0 and no longer meet.
    return a.adjusted(0.5, 0.5, -0.5, -0.5).intersects(b.adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace

class TestCoinRow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TestEnvironment::isolateSettings(); }
    // Runs before each test, so currency, exchange rates and sparkline settings written by one
    // test start from scratch in the next.
    void init() {
        ExchangeRate::model().reset();
        TestEnvironment::resetStandardStore();
    }

    // The sign of the value, not its rounded text, decides the direction. 0.004 prints "0.00%" yet
    // rises, and zero, negative zero and NaN all fall. Negative zero keeps its sign in the text,
    // and NaN prints as "nan%".
    void change_data() {
        QTest::addColumn<float>("percentage");
        QTest::addColumn<bool>("rise");
        QTest::addColumn<QString>("text");
        QTest::newRow("rise") << 5.5f << true << "5.50%";
        QTest::newRow("fall rounds") << -1.234f << false << "-1.23%";
        QTest::newRow("zero falls") << 0.0f << false << "0.00%";
        QTest::newRow("negative zero falls") << -0.0f << false << "-0.00%";
        QTest::newRow("tiny rise") << 0.004f << true << "0.00%";
        QTest::newRow("tiny fall") << -0.004f << false << "-0.00%";
        QTest::newRow("not a number falls")
            << std::numeric_limits<float>::quiet_NaN() << false << "nan%";
    }
    void change() {
        QFETCH(float, percentage);
        QFETCH(bool, rise);
        QFETCH(QString, text);
        // Each case is checked for both palettes. A rise uses the fixed 23,161,58 in the light
        // palette and riseColor(true) in the dark one; a fall always uses fallColor for the same
        // darkness.
        for (const bool dark : {false, true}) {
            const CoinRow::Change change = CoinRow::changeFor(percentage, dark);
            QCOMPARE(change.direction == CoinRow::Direction::Rise, rise);
            QCOMPARE(change.text, text);
            const QColor expected =
                rise ? (dark ? CoinRow::riseColor(true) : QColor::fromRgb(23, 161, 58))
                     : CoinRow::fallColor(dark);
            QCOMPARE(change.color, expected);
        }
        // Green in the dark, the fixed rise colour in the light; red is never green.
        QVERIFY(CoinRow::riseColor(true) != CoinRow::riseColor(false));
    }

    // In a German locale the decimal point would be a comma. The text must stay "1234.50%" with a
    // point and no group separator.
    void changeTextIgnoresTheLocale() {
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::German));
        const QString text = CoinRow::changeText(1234.5f);
        // The default locale is restored before comparing, because a failing QCOMPARE returns at
        // once and would otherwise leave German in place for later tests.
        QLocale::setDefault(previous);
        QCOMPARE(text, QStringLiteral("1234.50%"));
    }

    // A sparkline needs both the setting and weekly points. The two-line form needs a sparkline
    // and a price as well: without a price the sparkline is kept but the row stays on one line.
    void forms_data() {
        QTest::addColumn<bool>("setting");
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<bool>("sparkline");
        QTest::addColumn<bool>("twoLine");
        QTest::newRow("setting off") << false << withSparkline() << false << false;
        QTest::newRow("setting on, points") << true << withSparkline() << true << true;
        QTest::newRow("setting on, no points")
            << true << QJsonObject{{"current_price", 2.0}} << false << false;
        QJsonObject noPrice = withSparkline();
        noPrice.remove("current_price");
        QTest::newRow("no price keeps the sparkline") << true << noPrice << true << false;
    }
    void forms() {
        QFETCH(bool, setting);
        QFETCH(QJsonObject, fields);
        QFETCH(bool, sparkline);
        QFETCH(bool, twoLine);
        const TestPriceSources sources;
        // The third argument is the sparkline setting and the fourth says whether the palette is
        // dark, as paintedRow passes it from CoinRow::isDark.
        const CoinRow row(*coin(fields), sources, setting, false);
        QCOMPARE(row.showsSparkline(), sparkline);
        QCOMPARE(row.isTwoLine(), twoLine);
    }

    void identity() {
        const TestPriceSources sources;
        const CoinRow row(*coin({{"current_price", 1.5}}), sources, false, false);
        // The stored "btc" is shown upper-cased; the name is used as given.
        QCOMPARE(row.symbol(), QStringLiteral("BTC"));
        QCOMPARE(row.name(), QStringLiteral("Bitcoin"));
    }

    void noPriceData() {
        const TestPriceSources sources;
        const CoinRow row(*coin({{"price_change_percentage_24h", 5.5}}), sources, false, false);
        // No current_price gives an empty optional rather than a placeholder text. The accessible
        // name then ends in "No Price Data" and leaves out the change, even though the change
        // field is set.
        QVERIFY(!row.priceText());
        QCOMPARE(row.accessibleName(), QStringLiteral("BTC Bitcoin No Price Data"));
        // No change view is drawn, whatever the change field holds.
        const QImage image = render(row, lightPalette());
        QVERIFY(!hasColor(image, image.rect(), CoinRow::riseColor(false)));
    }

    void currencySign() {
        SettingsKeys::fiatCurrency().setValue(QStringLiteral("EUR"));
        TestPriceSources sources;
        // The price value is multiplied by sources.factor, so 64000.5 times 0.5 gives 32,000.25.
        // The sign, however, comes from the exchange-rate model, which init left empty, so it is
        // still a dollar.
        sources.factor = 0.5f;
        const auto record =
            coin({{"current_price", 64000.5}, {"price_change_percentage_24h", 5.5}});
        QCOMPARE(CoinRow(*record, sources, false, false).priceText(), QStringLiteral("$32,000.25"));

        // An answer without "success" still gives the dollar sign.
        ExchangeRate::model() = ExchangeRateModel{};
        QVERIFY(CoinRow(*record, sources, false, false).priceText()->startsWith(u'$'));

        // Only a successful answer that holds the chosen currency turns the sign into the euro;
        // the converted figure stays the same.
        ExchangeRateModel answer;
        answer.success = true;
        answer.rates.insert(QStringLiteral("EUR"), 0.5f);
        ExchangeRate::model() = answer;
        const CoinRow row(*record, sources, false, false);
        QCOMPARE(row.priceText(), QStringLiteral("€32,000.25"));
        QCOMPARE(row.accessibleName(), QStringLiteral("BTC Bitcoin €32,000.25 up 5.50%"));
    }

    void accessibleFall() {
        const TestPriceSources sources;
        const CoinRow row(*coin({{"current_price", 2.0}, {"price_change_percentage_24h", -1.234}}),
                          sources, false, false);
        // A fall is spoken as "down" with the magnitude alone: -1.234 becomes "down 1.23%",
        // without a minus sign.
        QCOMPARE(row.accessibleName(), QStringLiteral("BTC Bitcoin $2.00 down 1.23%"));
    }

    // Both triangles fill a 10 x 10 frame as three corners and close by returning to the first
    // point, which makes four elements. The up triangle has its apex at the top middle, the down
    // triangle at the bottom middle.
    void triangles() {
        const QRectF frame(0, 0, 10, 10);
        const QPainterPath up = TriangleUp::path(frame);
        QCOMPARE(up.elementCount(), 4);
        QCOMPARE(QPointF(up.elementAt(0)), QPointF(5, 0));
        QCOMPARE(QPointF(up.elementAt(1)), QPointF(0, 10));
        QCOMPARE(QPointF(up.elementAt(2)), QPointF(10, 10));
        QCOMPARE(QPointF(up.elementAt(3)), QPointF(5, 0));
        const QPainterPath down = TriangleDown::path(frame);
        QCOMPARE(down.elementCount(), 4);
        QCOMPARE(QPointF(down.elementAt(0)), QPointF(0, 0));
        QCOMPARE(QPointF(down.elementAt(1)), QPointF(10, 0));
        QCOMPARE(QPointF(down.elementAt(2)), QPointF(5, 10));
        QCOMPARE(QPointF(down.elementAt(3)), QPointF(0, 0));
    }

    // The painted row: the outline inside its 40 x 40 frame at the left, the change's colour at
    // the right, nothing of it elsewhere.
    void paintedRow_data() {
        QTest::addColumn<double>("percentage");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light rise") << 5.5 << false;
        QTest::newRow("dark rise") << 5.5 << true;
        QTest::newRow("fall") << -1.234 << false;
    }
    void paintedRow() {
        QFETCH(double, percentage);
        QFETCH(bool, dark);
        // The dark variant uses a 30,30,30 base with white text; the check just below makes sure
        // isDark classifies both palettes as intended.
        QPalette palette = lightPalette();
        if (dark) {
            palette.setColor(QPalette::Window, QColor(30, 30, 30));
            palette.setColor(QPalette::Base, QColor(30, 30, 30));
            palette.setColor(QPalette::Text, Qt::white);
        }
        QCOMPARE(CoinRow::isDark(palette), dark);
        const TestPriceSources sources;
        const CoinRow row(
            *coin({{"current_price", 2.0}, {"price_change_percentage_24h", percentage}}), sources,
            false, CoinRow::isDark(palette));
        const QImage image = render(row, palette);
        const QColor colour = row.change()->color;

        // The outline's left edge is stroked inside the frame: x 12 to 13.5, at mid height.
        const int midY = CoinRow::height() / 2;
        const int left = PopupMetrics::sideMargin;
        // Colours are compared with rgb(), which ignores alpha. The pixel at left is the outline
        // and the one at left - 1 is still background, so the stroke begins exactly at the side
        // margin.
        QCOMPARE(image.pixelColor(left, midY).rgb(), CoinRow::outlineColor().rgb());
        QCOMPARE(image.pixelColor(left - 1, midY), palette.color(QPalette::Base));
        // The right edge ends at 40.
        QCOMPARE(image.pixelColor(left + 39, midY).rgb(), CoinRow::outlineColor().rgb());
        QCOMPARE(image.pixelColor(left + 40, midY), palette.color(QPalette::Base));
        // The corner is round (radius 15): the frame's corner pixel stays empty.
        QCOMPARE(image.pixelColor(left, midY - 19), palette.color(QPalette::Base));
        // The inside, without a logo, is empty.
        QCOMPARE(image.pixelColor(left + 20, midY), palette.color(QPalette::Base));

        // The triangle's colour appears in the price block, and not in the identity block.
        const QRect priceBlock(PopupMetrics::sideMargin + CoinRow::identityWidth, 0,
                               image.width() - CoinRow::identityWidth - PopupMetrics::sideMargin,
                               image.height());
        QVERIFY(hasColor(image, priceBlock, colour));
        QVERIFY(!hasColor(image, QRect(0, 0, CoinRow::identityWidth, image.height()), colour));
    }

    void triangleDirectionInPixels() {
        // A rise fills the bottom of the 10 x 10 frame wide and its top narrow; a fall the reverse.
        const TestPriceSources sources;
        for (const double c : {5.5, -5.5}) {
            const CoinRow row(*coin({{"current_price", 2.0}, {"price_change_percentage_24h", c}}),
                              sources, false, false);
            const QImage image = render(row, lightPalette());
            const QColor colour = row.change()->color;
            // The triangle is the leftmost thing in the change's colour, 10 wide.
            int firstX = image.width();
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixelColor(x, y) == colour)
                        firstX = std::min(firstX, x);
            QVERIFY(firstX < image.width());
            const int mid = CoinRow::height() / 2;
            // Counts the pixels of the change's colour across the triangle's width on one row.
            // Three rows above and three below the middle are compared, which assumes the triangle
            // is centred on the row's middle.
            auto width = [&](int y) {
                int count = 0;
                for (int x = firstX; x < firstX + CoinRow::triangleSize; ++x)
                    count += image.pixelColor(x, y) == colour ? 1 : 0;
                return count;
            };
            const int nearTop = width(mid - 3);
            const int nearBottom = width(mid + 3);
            if (c > 0)
                QVERIFY2(nearBottom > nearTop,
                         qPrintable(QStringLiteral("%1 %2").arg(nearTop).arg(nearBottom)));
            else
                QVERIFY2(nearTop > nearBottom,
                         qPrintable(QStringLiteral("%1 %2").arg(nearTop).arg(nearBottom)));
        }
    }

    // On a selected row the change (triangle and text) reads on the highlight at least as well as
    // normal text must (4.5:1), or as the palette's best text colour does where none reaches it.
    // Catches the change drawn in plain red or green on a blue highlight (about 1:1).
    void changeReadableOnSelectedRow_data() {
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<double>("percentage");
        // The unique_ptr owns the style created by the factory; only its standard palette is kept.
        const std::unique_ptr<QStyle> style(QStyleFactory::create(QStringLiteral("Fusion")));
        const QPalette fusion = style->standardPalette();
        QPalette pale = lightPalette();
        pale.setColor(QPalette::Highlight, QColor(204, 232, 255));
        pale.setColor(QPalette::HighlightedText, Qt::black);
        for (const double change : {5.5, -1.234}) {
            const char *direction = change > 0 ? "rise" : "fall";
            QTest::addRow("fusion %s", direction) << fusion << change;
            QTest::addRow("dark %s", direction) << darkPalette() << change;
            QTest::addRow("pale highlight %s", direction) << pale << change;
        }
    }
    void changeReadableOnSelectedRow() {
        QFETCH(QPalette, palette);
        QFETCH(double, percentage);
        const auto record =
            coin({{"current_price", 2.0}, {"price_change_percentage_24h", percentage}});
        const TestPriceSources sources;
        // The colour the row gives the change without selection; the pixels in exactly this colour
        // mark where the triangle and the text are.
        const QColor raw =
            CoinRow(*record, sources, false, CoinRow::isDark(palette)).change()->color;
        // Where the unselected row has the change's colour: the triangle and the text.
        const QImage plain = renderInList(record, palette, false);
        QList<QPoint> changePixels;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = CoinRow::identityWidth; x < plain.width(); ++x)
                if (plain.pixelColor(x, y) == raw)
                    changePixels.append({x, y});
        // More than 20 such pixels ensure the change was actually found before its selected look
        // is judged.
        QVERIFY(changePixels.size() > 20);

        const QColor highlight = palette.color(QPalette::Highlight);
        const double best =
            std::max(CoinRow::contrastRatio(palette.color(QPalette::HighlightedText), highlight),
                     CoinRow::contrastRatio(palette.color(QPalette::Text), highlight));
        // The required contrast is 4.5, or the best that the palette's own text colours reach on
        // the highlight if that is lower, minus 0.01 of tolerance. For example, a best of 3.0
        // requires 2.99, and a best of 12 requires 4.49.
        const double needed = std::min(4.5, best) - 0.01;
        const QImage selected = renderInList(record, palette, true);
        // The positions come from the unselected image, which assumes selection leaves the layout
        // unchanged and only alters the colours.
        for (const QPoint &at : changePixels) {
            const QColor shown = selected.pixelColor(at);
            QVERIFY2(CoinRow::contrastRatio(shown, highlight) >= needed,
                     qPrintable(QStringLiteral("%1 at %2,%3: %4:1")
                                    .arg(shown.name())
                                    .arg(at.x())
                                    .arg(at.y())
                                    .arg(CoinRow::contrastRatio(shown, highlight))));
        }
    }

    void contrastRatio_data() {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("ratio");
        // The ratios run from 1 for a colour against itself to 21 for black against white,
        // whatever the order. The grey case sits just above 4.5, and the tolerance below is 0.01.
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("equal") << QColor(48, 140, 198) << QColor(48, 140, 198) << 1.0;
        QTest::newRow("order does not matter") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
        QTest::newRow("mid grey on white") << QColor(118, 118, 118) << QColor(Qt::white) << 4.54;
    }
    void contrastRatio() {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, ratio);
        QVERIFY2(qAbs(CoinRow::contrastRatio(a, b) - ratio) < 0.01,
                 qPrintable(QString::number(CoinRow::contrastRatio(a, b))));
    }

    // The line is the coin's sparkline colour: plain red for a falling week, plain green else.
    void sparklinePainted_data() {
        QTest::addColumn<QJsonArray>("points");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("rising") << QJsonArray{1.0, 3.0, 2.0, 4.0} << QColor(0, 255, 0);
        QTest::newRow("falling") << QJsonArray{4.0, 3.0, 2.0, 1.0} << QColor(255, 0, 0);
        // A week that ends where it began counts as not falling and stays green.
        QTest::newRow("flat week") << QJsonArray{3.0, 1.0, 3.0} << QColor(0, 255, 0);
    }

    void sparklinePainted() {
        QFETCH(QJsonArray, points);
        QFETCH(QColor, colour);
        // The rows below take the sparkline flag as their own argument; with and without differ
        // only in that argument.
        SettingsKeys::showSparkline().setValue(true);
        const TestPriceSources sources;
        QJsonObject fields = withSparkline();
        fields.insert("sparkline_in_7d", QJsonObject{{"price", points}});
        const auto record = coin(fields);
        const CoinRow with(*record, sources, true, false);
        const CoinRow without(*record, sources, false, false);
        // The graph starts after the identity block plus the spacing and is sparklineWidth wide.
        // Only the row built with the sparkline may show its colour there.
        const QRect graph(PopupMetrics::sideMargin + CoinRow::identityWidth + PopupMetrics::spacing,
                          0, CoinRow::sparklineWidth, CoinRow::height());
        QVERIFY(hasColor(render(with, lightPalette()), graph, colour));
        QVERIFY(!hasColor(render(without, lightPalette()), graph, colour));
        // Drawn from the cache's pixmap, the row shows the same line in the same place.
        const QImage cached = [&] {
            QImage image(400, CoinRow::height(), QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            // Renders the row's own look into a pixmap at scale 1 and hands it to paint. The row
            // must then place this ready-made line exactly where it would draw one itself.
            const QPixmap line = SparklineCache::render(with.sparklineLook(image.rect(), 1),
                                                        CoinRow::sparklineLineWidth);
            with.paint(&painter, image.rect(), lightPalette(), QApplication::font(), {}, false,
                       line);
            return image;
        }();
        QVERIFY(hasColor(cached, CoinRow::sparklineRect(cached.rect()), colour));
        // The rectangle ends SparklineCache::edge pixels before the graph, leaving room for the
        // pixmap's margin around the line; only colour further left would be a misplaced line.
        const QRect leftOfGraph(0, 0, graph.left() - SparklineCache::edge, CoinRow::height());
        QVERIFY(!hasColor(cached, leftOfGraph, colour));
    }

    // A large price is drawn whole, in either form of the row: the symbol and name give way (cut
    // at their end) and the price's font may step down, but no digit is dropped. Catches a price
    // cut from the left ("…3,456,790,000.00"), a plausible and wrong figure.
    void largePriceDrawnWhole_data() {
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<float>("factor");
        QTest::addColumn<bool>("sparkline");
        QTest::addColumn<int>("width");
        for (const bool sparkline : {false, true}) {
            const char *form = sparkline ? "with sparkline" : "one line";
            // Prices long enough to crowd the row. 123456790000 dollars becomes
            // "$123,456,790,000.00", and 64000.5 times 16000 gives 1,024,008,000 rupiah. The 380
            // width stands for a list narrowed by a scroll bar.
            QTest::addRow("12 digits, %s", form)
                << 123456790000.0 << "USD" << 1.0f << sparkline << 400;
            QTest::addRow("bitcoin in rupiah, %s", form)
                << 64000.5 << "IDR" << 16000.0f << sparkline << 400;
            // A scroll bar narrows the rows.
            QTest::addRow("12 digits beside a scroll bar, %s", form)
                << 123456790000.0 << "USD" << 1.0f << sparkline << 380;
        }
    }
    void largePriceDrawnWhole() {
        QFETCH(double, price);
        QFETCH(QString, currency);
        QFETCH(float, factor);
        QFETCH(bool, sparkline);
        QFETCH(int, width);
        SettingsKeys::fiatCurrency().setValue(currency);
        ExchangeRateModel answer;
        answer.success = true;
        // The exchange rate gives the currency sign and sources.factor gives the converted value;
        // setting both to the same factor keeps sign and figure consistent.
        answer.rates.insert(currency, factor);
        ExchangeRate::model() = answer;
        TestPriceSources sources;
        sources.factor = factor;
        QJsonObject fields = withSparkline();
        fields.insert("current_price", price);
        const CoinRow row(*coin(fields), sources, sparkline, false);
        QCOMPARE(row.isTwoLine(), sparkline);
        const QString priceText = *row.priceText();
        // At least 16 characters, so every case really is long enough to put pressure on the
        // layout.
        QVERIFY2(priceText.size() >= 16, qPrintable(priceText));

        const QList<Drawn> drawn = record(row, width);
        // Only a text entry equal to the whole price counts; a price cut at either end or elided
        // would not match.
        const auto whole = std::find_if(drawn.begin(), drawn.end(), [&](const Drawn &item) {
            return item.kind == Drawn::Text && item.text == priceText;
        });
        QVERIFY2(whole != drawn.end(), qPrintable(describe(drawn)));
        // Within the row's right margin, and clear of everything else drawn.
        QVERIFY2(whole->rect.right() <= width - PopupMetrics::sideMargin + 1,
                 qPrintable(describe(drawn)));
        for (const Drawn &item : drawn) {
            if (&item != &*whole)
                QVERIFY2(!overlap(item.rect, whole->rect), qPrintable(describe(drawn)));
        }
        // The symbol and name that gave way are cut at their end.
        for (const QString &text : {row.symbol(), row.name()}) {
            // A symbol or name counts as shown if it is drawn whole, or drawn as a prefix followed
            // by an ellipsis (U+2026). A lone ellipsis is too short to count.
            const bool shown = std::any_of(drawn.begin(), drawn.end(), [&](const Drawn &item) {
                return item.text == text ||
                       (item.text.endsWith(QChar(0x2026)) && item.text.size() > 1 &&
                        text.startsWith(item.text.chopped(1)));
            });
            QVERIFY2(shown, qPrintable(text + QLatin1Char('\n') + describe(drawn)));
        }
    }

    // A figure too long for its place (a change of 3.4e38 %, a price of 3.4e38) stays within the
    // row and draws over nothing else; its colour never reaches the symbol and name.
    void longFiguresStayInTheirPlace_data() {
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("percentage");
        QTest::addColumn<bool>("sparkline");
        // The largest float, as a double, about 3.4e38; the pair at the end also checks the most
        // negative change.
        const double huge = double(std::numeric_limits<float>::max());
        for (const bool sparkline : {false, true}) {
            const char *form = sparkline ? "with sparkline" : "one line";
            QTest::addRow("huge change, %s", form) << 2.0 << huge << sparkline;
            QTest::addRow("huge price, %s", form) << huge << 5.5 << sparkline;
            QTest::addRow("both huge, %s", form) << huge << -huge << sparkline;
        }
    }
    void longFiguresStayInTheirPlace() {
        QFETCH(double, price);
        QFETCH(double, percentage);
        QFETCH(bool, sparkline);
        QJsonObject fields = withSparkline();
        fields.insert("current_price", price);
        fields.insert("price_change_percentage_24h", percentage);
        const TestPriceSources sources;
        const CoinRow row(*coin(fields), sources, sparkline, false);
        // Both figures have to exist, so every case really draws a price and a change.
        QVERIFY(row.priceText() && row.change());

        const QList<Drawn> drawn = record(row);
        for (const Drawn &item : drawn) {
            // Every recorded entry, text, shape or picture, stays within the row's 0 to 400
            // horizontally.
            QVERIFY2(item.rect.left() >= 0 && item.rect.right() <= 400,
                     qPrintable(describe(drawn)));
        }
        const QList<Drawn> texts = [&] {
            QList<Drawn> found;
            for (const Drawn &item : drawn)
                if (item.kind == Drawn::Text)
                    found.append(item);
            return found;
        }();
        // Each pair of texts is checked once, so no two figures are drawn over each other.
        for (qsizetype i = 0; i < texts.size(); ++i)
            for (qsizetype j = i + 1; j < texts.size(); ++j)
                QVERIFY2(!overlap(texts[i].rect, texts[j].rect), qPrintable(describe(drawn)));

        const QImage image = render(row, lightPalette());
        QVERIFY(!hasColor(image, QRect(0, 0, CoinRow::identityWidth, image.height()),
                          row.change()->color));
    }

    // The selected row draws symbol, name and price in the highlight's text colour, as the search
    // rows do; an unselected one in the text colour. Catches black texts on a dark highlight.
    void selectedRowTextsInHighlightedTextColour_data() {
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<bool>("sparkline");
        QTest::newRow("one line") << withSparkline() << false;
        QTest::newRow("two lines") << withSparkline() << true;
        QJsonObject noPrice = withSparkline();
        noPrice.remove("current_price");
        QTest::newRow("no price") << noPrice << false;
    }
    void selectedRowTextsInHighlightedTextColour() {
        QFETCH(QJsonObject, fields);
        QFETCH(bool, sparkline);
        // Both the setting and the delegate's callable follow the row's flag, so the delegate
        // paints the same form as the row built here.
        SettingsKeys::showSparkline().setValue(sparkline);
        const std::shared_ptr<Coin> record = coin(fields);
        QPalette palette = lightPalette();
        palette.setColor(QPalette::Highlight, QColor(20, 60, 160));
        palette.setColor(QPalette::HighlightedText, Qt::white);
        const TestPriceSources sources;
        const CoinRow row(*record, sources, sparkline, false);
        // With no price, the translated "No Price Data" text is searched for in place of the
        // price.
        const QString price =
            row.priceText().value_or(QCoreApplication::translate("CoinRow", "No Price Data"));
        for (const bool selected : {false, true}) {
            CoinRowDelegate delegate(&sources, nullptr, [sparkline] { return sparkline; });
            QStandardItemModel model;
            auto *item = new QStandardItem;
            item->setData(QVariant::fromValue(record), FavoritesModel::CoinRole);
            model.appendRow(item);
            QStyleOptionViewItem option;
            // The delegate's rectangle includes the divider's height on top of the row, as the
            // list gives it; the recording device is sized to match.
            option.rect = QRect(0, 0, 400, CoinRow::height() + PopupMetrics::dividerHeight);
            option.palette = palette;
            option.font = QApplication::font();
            option.state = QStyle::State_Enabled;
            if (selected)
                option.state |= QStyle::State_Selected;
            RecordingDevice device(option.rect.size());
            QPainter painter(&device);
            delegate.paint(&painter, option, model.index(0, 0));
            painter.end();
            const QColor expected =
                palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
            for (const QString &text : {row.symbol(), row.name(), price}) {
                const QList<Drawn> texts = device.texts();
                // The first text equal to the whole string is taken, and the pen colour recorded
                // with it must be HighlightedText when selected and Text otherwise.
                const auto found = std::find_if(texts.begin(), texts.end(),
                                                [&](const Drawn &d) { return d.text == text; });
                QVERIFY2(found != texts.end(), qPrintable(text + '\n' + describe(texts)));
                QCOMPARE(found->color, expected);
            }
        }
    }

    // The outline keeps the row's 2 pixels of padding from the divider above and from the next
    // row's divider below. Catches an outline touching the divider above (0) with 3 below.
    void outlinePaddedFromDividers() {
        const TestPriceSources sources;
        CoinRowDelegate delegate(&sources, nullptr, [] { return false; });
        QStandardItemModel model;
        auto *item = new QStandardItem;
        item->setData(QVariant::fromValue(coin({{"current_price", 2.0}})),
                      FavoritesModel::CoinRole);
        // The divider is switched on, so the row's first line holds the divider and the size hint
        // includes it.
        item->setData(true, FavoritesModel::DividerRole);
        model.appendRow(item);
        QStyleOptionViewItem option;
        option.font = QApplication::font();
        const QSize size = delegate.sizeHint(option, model.index(0, 0));
        QImage image(400, size.height(), QImage::Format_ARGB32);
        const QPalette palette = lightPalette();
        image.fill(palette.color(QPalette::Base));
        option.rect = image.rect();
        option.palette = palette;
        option.state = QStyle::State_Enabled;
        QPainter painter(&image);
        delegate.paint(&painter, option, model.index(0, 0));
        painter.end();

        // The divider: the row's first line, across the middle of the row.
        const QColor mid = palette.color(QPalette::Mid);
        // Only rgb() is compared, ignoring alpha, at the middle of the divider line.
        QCOMPARE(image.pixelColor(200, 0).rgb(), mid.rgb());
        // The outline's top and bottom edges, through the middle of the outline.
        const int x = PopupMetrics::sideMargin + PopupMetrics::outlineSize / 2;
        int top = -1;
        int bottom = -1;
        // Scans one column down the middle of the outline from y 1 onward, skipping the divider,
        // and keeps the first and last non-background pixels as the outline's top and bottom
        // edges. The inside is empty without a logo, so only the two edges are found.
        for (int y = 1; y < image.height(); ++y) {
            if (image.pixelColor(x, y) != palette.color(QPalette::Base)) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
        }
        // Taken together these force the layout. With a padding of 2 and an outlineSize of 40, the
        // top edge is at 3, the bottom edge at 42, and the image must be 45 high.
        QCOMPARE(bottom - top + 1, PopupMetrics::outlineSize);
        QCOMPARE(top - 1, PopupMetrics::verticalPadding);
        // Below it, up to the next row's divider.
        QCOMPARE(image.height() - 1 - bottom, PopupMetrics::verticalPadding);
    }

    // The smooth curve swings past its highest and lowest points: all of it stays within the
    // graph, so that no peak is cut flat at the graph's edge.
    void sparklineCurveWithinItsGraph_data() {
        QTest::addColumn<QList<double>>("points");
        QTest::newRow("steep peak") << QList<double>{1, 5, 10, 9, 1};
        QTest::newRow("steep trough") << QList<double>{9, 5, 0, 1, 9};
        QTest::newRow("zigzag") << QList<double>{1, 4, 2, 8, 3, 10, 1, 6};
    }
    void sparklineCurveWithinItsGraph() {
        QFETCH(QList<double>, points);
        // The curve's bounds must lie within the graph within 1e-6, and the height check means it
        // is scaled so that its overshoot, not only the data points, fills the graph exactly.
        const QRectF graph(10, 4, 90, 32);
        const QRectF reach = Sparkline::path(points, graph).boundingRect();
        QVERIFY2(reach.top() >= graph.top() - 1e-6 && reach.bottom() <= graph.bottom() + 1e-6,
                 qPrintable(QStringLiteral("%1..%2").arg(reach.top()).arg(reach.bottom())));
        // It still fills the graph's height.
        QVERIFY(qFuzzyCompare(reach.height(), graph.height()));
    }

    // In the row's drawn sparkline the peak is whole: every column of the graph has its piece of
    // the line. Catches a curve that runs past the pixmap's edge, where it is cut away.
    void sparklinePeakNotCut() {
        // The steep-peak points in green, in a graph sparklineWidth wide and 32 high, with the
        // same last value of 1 that sparklinePainted passes to sparklineLook.
        const SparklineCache::Look look{
            {1, 5, 10, 9, 1}, QColor(0, 255, 0), {}, {CoinRow::sparklineWidth, 32}, 1};
        const QImage image = SparklineCache::render(look, CoinRow::sparklineLineWidth).toImage();
        // The graph's columns start SparklineCache::edge pixels into the pixmap. Each must hold a
        // pixel at least half opaque (alpha 128); where the line had been cut away at the pixmap's
        // edge, the strongest pixel in that column would fall below this.
        for (int x = SparklineCache::edge; x < SparklineCache::edge + CoinRow::sparklineWidth;
             ++x) {
            int strongest = 0;
            for (int y = 0; y < image.height(); ++y)
                strongest = std::max(strongest, qAlpha(image.pixel(x, y)));
            QVERIFY2(strongest >= 128, qPrintable(QStringLiteral("column %1").arg(x)));
        }
    }
};

// QTEST_MAIN supplies main and the application object that the fonts, screens and styles used
// above rely on.
QTEST_MAIN(TestCoinRow)
#include "tst_coinrow.moc"
