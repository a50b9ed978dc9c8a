/*
 * Checks JsonMap's typed readers: each takes a dotted path and returns an optional that is empty
 * when the value is missing, has another JSON type, or lies outside the target type's range, while
 * fractional numbers are cut toward zero. The entry helper wraps one JSON literal as the value of
 * key "v", so each case reads back a single value. Parsing of lists, single values and
 * pretty-printed output is checked as well.
 */
#include "platform/JsonMap.h"

#include <QTest>

#include <cmath>
#include <limits>

class TestJsonMap : public QObject {
    Q_OBJECT

    static JsonMap entry(const QByteArray &valueText) {
        // The parse result is dereferenced without a check, so every literal passed in must make a
        // valid object.
        return *JsonMap::parseObject("{\"v\": " + valueText + "}");
    }

private Q_SLOTS:
    void uint32_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("present");
        QTest::addColumn<quint32>("expected");
        QTest::newRow("largest") << QByteArray("4294967295") << true << quint32(4294967295u);
        // 2^32 is one past the largest quint32 and gives an empty result rather than wrapping to
        // 0.
        QTest::newRow("2^32") << QByteArray("4294967296") << false << quint32(0);
        QTest::newRow("1e12") << QByteArray("1e12") << false << quint32(0);
        QTest::newRow("negative") << QByteArray("-5") << false << quint32(0);
        // 12.9 is cut to 12; rounding would have given 13.
        QTest::newRow("fraction dropped") << QByteArray("12.9") << true << quint32(12);
        QTest::newRow("beyond 64 bits") << QByteArray("1e300") << false << quint32(0);
        // A quoted number is text and is not converted.
        QTest::newRow("text") << QByteArray("\"12\"") << false << quint32(0);
        QTest::newRow("null") << QByteArray("null") << false << quint32(0);
        QTest::newRow("bool") << QByteArray("true") << false << quint32(0);
    }
    void uint32() {
        QFETCH(QByteArray, json);
        QFETCH(bool, present);
        QFETCH(quint32, expected);
        const std::optional<quint32> v = entry(json).uint32(QStringLiteral("v"));
        QCOMPARE(v.has_value(), present);
        if (present)
            QCOMPARE(*v, expected);
    }

    void int64_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("present");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("rank") << QByteArray("1") << true << qint64(1);
        // -7.8 gives -7, cut toward zero rather than floored to -8.
        QTest::newRow("negative fraction") << QByteArray("-7.8") << true << qint64(-7);
        // 1e19 exceeds the largest qint64, about 9.22e18, so the result is empty.
        QTest::newRow("beyond 64 bits") << QByteArray("1e19") << false << qint64(0);
        QTest::newRow("far beyond") << QByteArray("-1e300") << false << qint64(0);
    }
    void int64() {
        QFETCH(QByteArray, json);
        QFETCH(bool, present);
        QFETCH(qint64, expected);
        const std::optional<qint64> v = entry(json).int64(QStringLiteral("v"));
        QCOMPARE(v.has_value(), present);
        if (present)
            QCOMPARE(*v, expected);
    }

    void int32Range() {
        QCOMPARE(entry("2147483647").int32("v"), std::optional<qint32>(2147483647));
        QCOMPARE(entry("2147483648").int32("v"), std::optional<qint32>());
        // Written as -2147483647 - 1 because the literal 2147483648 does not fit an int; the
        // smallest qint32 is accepted.
        QCOMPARE(entry("-2147483648").int32("v"), std::optional<qint32>(-2147483647 - 1));
        QCOMPARE(entry("1998.7").int32("v"), std::optional<qint32>(1998));
    }

    void float32RoundsToNearest() {
        QCOMPARE(*entry("0.1").float32("v"), 0.1f);
        // Unlike the integer readers, float32 does not return empty when a number is out of range:
        // it gives a signed infinity. Only a non-number such as null gives empty.
        QVERIFY(std::isinf(*entry("1e300").float32("v")));
        QVERIFY(std::isinf(*entry("-1e300").float32("v")));
        QVERIFY(!entry("null").float32("v"));
    }

    // Numbers just above the largest float round to it; only from halfway to 2^128 on is the
    // nearest float infinite.
    void float32AtTheEdgeOfTheRange_data() {
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<float>("expected");
        const float largest = std::numeric_limits<float>::max();
        const float infinity = std::numeric_limits<float>::infinity();
        QTest::newRow("largest float") << QByteArray("3.4028234663852886e38") << largest;
        QTest::newRow("its shortest form") << QByteArray("3.4028235e38") << largest;
        QTest::newRow("negative shortest form") << QByteArray("-3.4028235e38") << -largest;
        QTest::newRow("just below halfway") << QByteArray("3.4028235677973362e38") << largest;
        QTest::newRow("halfway") << QByteArray("3.4028235677973366e38") << infinity;
        // 1e-45 rounds to the smallest subnormal float, about 1.4e-45, rather than to zero.
        QTest::newRow("smallest subnormal")
            << QByteArray("1e-45") << std::numeric_limits<float>::denorm_min();
    }
    void float32AtTheEdgeOfTheRange() {
        QFETCH(QByteArray, number);
        QFETCH(float, expected);
        QCOMPARE(*entry(number).float32("v"), expected);
    }

    void dottedPaths() {
        const JsonMap json = *JsonMap::parseObject(
            R"({"a": {"b": [10, {"c": "deep"}]}, "x.y": 1, "sparkline_in_7d": {"price": [1, 2.5]}})");
        // A numeric segment indexes into an array, so a.b.1 is the second element of b.
        QCOMPARE(json.text("a.b.1.c"), std::optional<QString>("deep"));
        QCOMPARE(json.float64("a.b.0"), std::optional<double>(10));
        // An index past the end, a negative index and a missing key all give an empty result.
        QVERIFY(!json.text("a.b.2.c"));
        QVERIFY(!json.text("a.b.-1"));
        QVERIFY(!json.text("a.c"));
        QVERIFY(!json.float64("x.y")); // a dot always walks into objects
        // numberArray reads a whole array of numbers as doubles, mixing integers and fractions.
        QCOMPARE(json.numberArray("sparkline_in_7d.price"), std::optional<QList<double>>({1, 2.5}));
    }

    void arraysNeedOneElementType() {
        // A single element of the other type empties the whole result rather than being skipped,
        // while an empty array gives a present, empty list.
        QVERIFY(!entry(R"([1, "2"])").numberArray("v"));
        QCOMPARE(entry("[]").numberArray("v"), std::optional<QList<double>>(QList<double>{}));
        QVERIFY(!entry(R"(["a", 1])").textArray("v"));
        QCOMPARE(entry(R"(["a", "b"])").textArray("v"), std::optional<QStringList>({"a", "b"}));
    }

    void parseList_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("entries"); // -1: no list
        // An array gives one entry per object, a lone object becomes a one-entry list, and
        // non-object elements are dropped.
        QTest::newRow("array") << QByteArray(R"([{"id":"a"},{"id":"b"}])") << 2;
        QTest::newRow("single object") << QByteArray(R"({"id":"a"})") << 1;
        QTest::newRow("non-objects skipped") << QByteArray(R"([1, {"id":"a"}, null])") << 1;
        QTest::newRow("empty array") << QByteArray("[]") << 0;
        QTest::newRow("number") << QByteArray("42") << -1;
        QTest::newRow("garbage") << QByteArray("<html>") << -1;
        QTest::newRow("empty") << QByteArray() << -1;
        QTest::newRow("truncated") << QByteArray(R"([{"id":)") << -1;
    }
    void parseList() {
        QFETCH(QByteArray, text);
        QFETCH(int, entries);
        const auto list = JsonMap::parseList(text);
        QCOMPARE(list.has_value(), entries >= 0);
        if (list)
            QCOMPARE(int(list->size()), entries);
    }

    void fragmentsParseAndWriteBack() {
        QCOMPARE(JsonMap::parseValue("12")->toDouble(), 12.0);
        QCOMPARE(JsonMap::parseValue("\"x\"")->toString(), QStringLiteral("x"));
        QVERIFY(JsonMap::parseValue("null")->isNull());
        // parseValue rejects anything that follows the first complete value.
        QVERIFY(!JsonMap::parseValue("1 2"));
        QVERIFY(!JsonMap::parseValue("1],[2"));
        // toPrettyText also takes a bare value, writing a string as quoted JSON; an object's
        // output spans several lines and parses back to the same number.
        QCOMPARE(JsonMap::toPrettyText(QJsonValue(QStringLiteral("a"))), QByteArray("\"a\""));
        const QByteArray pretty = JsonMap::toPrettyText(QJsonObject{{"k", 1}});
        QVERIFY(pretty.contains("\n"));
        QCOMPARE(JsonMap::parseObject(pretty)->float64("k"), std::optional<double>(1));
    }
};

QTEST_GUILESS_MAIN(TestJsonMap)
#include "tst_jsonmap.moc"
