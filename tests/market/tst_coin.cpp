/*
 * Checks how market JSON becomes Coin records. Each test builds a JSON text or object and runs it
 * through Coin::listFromJson or Coin::fromJson, then compares the record's optional fields with
 * expected values. Most tests are data-driven: a _data slot fills a row table, and the matching
 * slot fetches each row with QFETCH. The default locale is fixed before any test runs, so
 * formatted numbers come out the same on every machine.
 */
#include "market/Coin.h"

#include <QJsonObject>
#include <QLocale>
#include <QTest>

class TestCoin : public QObject {
    Q_OBJECT

    static CoinPtr map(const QByteArray &entry) {
        // The helper returns null unless listFromJson yields exactly one record, so QVERIFY(coin)
        // fails both on a parse failure and on extra records. The callers pass a bare object
        // rather than an array and still expect one record.
        const auto list = Coin::listFromJson(entry);
        if (!list || list->size() != 1)
            return nullptr;
        return list->first();
    }

private Q_SLOTS:
    // This fixes grouping and decimal signs for numberFormatter, so
    // freshFormatterWritesTwoToEightDigits expects "1,234.50" whatever the host locale is.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void marketCap_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<std::optional<quint32>>("expected");
        // These rows probe the quint32 range. 4294967295 is its maximum and is kept, while
        // 4294967296 is one past it and maps to empty. 12.9 truncates to 12 instead of rounding,
        // and a quoted "5" is a string, not a number, so it maps to empty.
        QTest::newRow("largest") << QByteArray("4294967295") << std::optional<quint32>(4294967295u);
        QTest::newRow("2^32") << QByteArray("4294967296") << std::optional<quint32>();
        QTest::newRow("1e12") << QByteArray("1e12") << std::optional<quint32>();
        QTest::newRow("negative") << QByteArray("-5") << std::optional<quint32>();
        QTest::newRow("fraction") << QByteArray("12.9") << std::optional<quint32>(12u);
        QTest::newRow("text") << QByteArray("\"5\"") << std::optional<quint32>();
    }
    void marketCap() {
        QFETCH(QByteArray, value);
        QFETCH(std::optional<quint32>, expected);
        // The value bytes are spliced in as raw JSON: the "negative" row gives
        // {"id":"bitcoin","market_cap":-5}.
        const CoinPtr coin = map(R"({"id":"bitcoin","market_cap":)" + value + "}");
        QVERIFY(coin);
        QCOMPARE(coin->market_cap, expected);
    }

    void fullEntry() {
        const CoinPtr coin = map(
            R"({ )"
            R"("id": "bitcoin", "symbol": "btc", "name": "Bitcoin", )"
            "\"image\": \"https://img.example/coins/images/1/large/bitcoin.png?1547033579\", "
            R"("current_price": 0.1, "market_cap": 12.9, "market_cap_rank": 1, )"
            R"("fully_diluted_valuation": null, "total_volume": 5e9, "high_24h": 64000.7, )"
            R"("low_24h": 63000, "price_change_24h": -12.5, "price_change_percentage_24h": 2.35, )"
            R"("market_cap_change_24h": -1, "market_cap_change_percentage_24h": 1.5, )"
            R"("circulating_supply": 19000000, "total_supply": 21000000, "max_supply": 21000000, )"
            R"("ath": 69045, "ath_change_percentage": -7.25, )"
            R"("sparkline_in_7d": {"price": [1.0, 2.0]}} )");
        QVERIFY(coin);
        QCOMPARE(coin->id, std::optional<QString>("bitcoin"));
        QCOMPARE(coin->symbol, std::optional<QString>("btc"));
        QCOMPARE(coin->name, std::optional<QString>("Bitcoin"));
        // Dereferencing assumes the price is present. QCOMPARE on floats uses a fuzzy comparison,
        // so 0.1f matches the parsed value.
        QCOMPARE(*coin->current_price, 0.1f);
        QCOMPARE(coin->market_cap, std::optional<quint32>(12));
        QCOMPARE(coin->market_cap_rank, std::optional<qint64>(1));
        QVERIFY(!coin->fully_diluted_valuation);
        // 5e9 is above the quint32 maximum of 4294967295, so total_volume is empty. The negative
        // market_cap_change_24h of -1 below is empty for the same range reason.
        QCOMPARE(coin->total_volume, std::optional<quint32>());
        // 64000.7 truncates to 64000, as market_cap 12.9 did to 12.
        QCOMPARE(coin->high_24h, std::optional<quint32>(64000));
        QCOMPARE(coin->low_24h, std::optional<quint32>(63000));
        QCOMPARE(*coin->price_change_percentage_24h, 2.35f);
        QCOMPARE(coin->market_cap_change_24h, std::optional<quint32>());
        QCOMPARE(coin->circulating_supply, std::optional<quint32>(19000000));
        QCOMPARE(coin->ath, std::optional<quint32>(69045));
        QCOMPARE(*coin->ath_change_percentage, -7.25f);
        // The expected value is the image URL with the "large" path segment changed to "small".
        QCOMPARE(coin->small_image,
                 std::optional<QString>(
                     "https://img.example/coins/images/1/small/bitcoin.png?1547033579"));
        QCOMPARE(coin->sparkline_7d, std::optional<QList<double>>({1.0, 2.0}));
        QVERIFY(coin->sparkline_available);
        // The two points rise from 1.0 to 2.0, so the colour is Green.
        QCOMPARE(coin->sparkline_color, std::optional<SparklineColor>(SparklineColor::Green));
    }

    // A NUL in a symbol cut the panel's label short for the whole run; a bidi override made one
    // name read as another.
    void symbolAndNameDropControlsAndBidiFormatting() {
        // The NUL, the U+202E override, the U+2066 isolate and the newline are all expected to go
        // from symbol and name, leaving "btc". The id keeps every character.
        const QString dirty = QStringLiteral("b") + QChar(0) + QStringLiteral("t\u202ec\u2066\n");
        const CoinPtr coin =
            Coin::fromJson(JsonMap(QJsonObject{{"id", dirty}, {"symbol", dirty}, {"name", dirty}}));
        QCOMPARE(coin->symbol, std::optional<QString>("btc"));
        QCOMPARE(coin->name, std::optional<QString>("btc"));
        QCOMPARE(coin->id, std::optional<QString>(dirty));
    }

    void nullPriceIsAbsent() {
        const CoinPtr coin = map(R"({"id":"x","current_price":null})");
        // A JSON null price maps to an empty optional, not to zero.
        QVERIFY(!coin->current_price);
    }

    // A change past the largest float turned into infinity and was shown as a change.
    void changeThatIsNotFiniteIsNoChange_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<std::optional<float>>("expected");
        // 1e39 and 1e308 lie past the largest float (about 3.4028e38), so they would become
        // infinite and are expected to be empty. 3.4e38 still fits and is kept.
        QTest::newRow("1e39") << QByteArray("1e39") << std::optional<float>();
        QTest::newRow("-1e39") << QByteArray("-1e39") << std::optional<float>();
        QTest::newRow("1e308") << QByteArray("1e308") << std::optional<float>();
        QTest::newRow("largest float") << QByteArray("3.4e38") << std::optional<float>(3.4e38f);
        QTest::newRow("ordinary") << QByteArray("-2.5") << std::optional<float>(-2.5f);
    }
    void changeThatIsNotFiniteIsNoChange() {
        QFETCH(QByteArray, value);
        QFETCH(std::optional<float>, expected);
        const QByteArray names[] = {"price_change_24h", "price_change_percentage_24h",
                                    "market_cap_change_percentage_24h", "ath_change_percentage"};
        // One entry carries the same value in all four change fields, for example {"id": "x",
        // "price_change_24h": 1e39, ...}.
        QByteArray entry = R"({"id": "x")";
        for (const QByteArray &name : names)
            entry += ", \"" + name + "\": " + value;
        const CoinPtr coin = map(entry + "}");
        QVERIFY(coin);
        QCOMPARE(coin->price_change_24h, expected);
        QCOMPARE(coin->price_change_percentage_24h, expected);
        QCOMPARE(coin->market_cap_change_percentage_24h, expected);
        QCOMPARE(coin->ath_change_percentage, expected);
    }

    void sparkline_data() {
        QTest::addColumn<QByteArray>("sparkline");
        QTest::addColumn<bool>("available");
        QTest::addColumn<int>("color"); // SparklineColor
        // Whenever no sparkline is available, the colour is Red. Otherwise the expected colour
        // follows the first and last points. [3.0,1.0,3.0] has equal ends and gives Green, and so
        // does a single point. One non-number such as "2" makes the whole series unavailable.
        QTest::newRow("absent") << QByteArray() << false << int(SparklineColor::Red);
        QTest::newRow("empty") << QByteArray(R"(,"sparkline_in_7d":{"price":[]})") << false
                               << int(SparklineColor::Red);
        QTest::newRow("rising") << QByteArray(R"(,"sparkline_in_7d":{"price":[1.0,2.0]})") << true
                                << int(SparklineColor::Green);
        QTest::newRow("falling") << QByteArray(R"(,"sparkline_in_7d":{"price":[2.0,1.0]})") << true
                                 << int(SparklineColor::Red);
        QTest::newRow("flat week") << QByteArray(R"(,"sparkline_in_7d":{"price":[3.0,1.0,3.0]})")
                                   << true << int(SparklineColor::Green);
        QTest::newRow("one point") << QByteArray(R"(,"sparkline_in_7d":{"price":[5.0]})") << true
                                   << int(SparklineColor::Green);
        QTest::newRow("mixed types") << QByteArray(R"(,"sparkline_in_7d":{"price":[1.0,"2"]})")
                                     << false << int(SparklineColor::Red);
        QTest::newRow("not an object")
            << QByteArray(R"(,"sparkline_in_7d":[1.0])") << false << int(SparklineColor::Red);
    }
    void sparkline() {
        QFETCH(QByteArray, sparkline);
        QFETCH(bool, available);
        QFETCH(int, color);
        const CoinPtr coin = map(R"({"id":"x")" + sparkline + "}");
        QVERIFY(coin);
        QCOMPARE(coin->sparkline_available, available);
        // The colour travels through the table as an int and is cast back to SparklineColor here.
        QCOMPARE(coin->sparkline_color, std::optional<SparklineColor>(SparklineColor(color)));
    }

    void smallImage_data() {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<QString>("small");
        QTest::newRow("large segment")
            << QByteArray("\"https://x/images/1/large/a.png\"") << "https://x/images/1/small/a.png";
        QTest::newRow("no large") << QByteArray("\"https://x/thumb/a.png\"")
                                  << "https://x/thumb/a.png";
        // Every occurrence is replaced, even inside other words: "large/largest" becomes
        // "small/smallst". The match is case-sensitive, so "LARGE" and "Large" are left as they
        // are.
        QTest::newRow("every occurrence") << QByteArray(R"("large/largest")") << "small/smallst";
        QTest::newRow("case-sensitive") << QByteArray(R"("LARGE/Large")") << "LARGE/Large";
    }
    void smallImage() {
        QFETCH(QByteArray, image);
        QFETCH(QString, small);
        QCOMPARE(map(R"({"image":)" + image + "}")->small_image, std::optional<QString>(small));
        // A non-string image gives no small_image at all.
        QVERIFY(!map(R"({"image":5})")->small_image);
    }

    // A record maps even without an id; only the id field stays empty.
    void entryWithoutIdStillMaps() {
        const CoinPtr coin = map(R"({"symbol":"btc"})");
        QVERIFY(coin);
        QVERIFY(!coin->id);
        QCOMPARE(coin->symbol, std::optional<QString>("btc"));
    }

    void malformedEntriesNeverCrash_data() {
        QTest::addColumn<QByteArray>("text");
        // In the "records" column, -1 means listFromJson returns no list. Otherwise it is the
        // expected count. Non-object elements are skipped, so only {"id":"a"} maps, and wrongly
        // typed fields still yield one record.
        QTest::addColumn<int>("records"); // -1: no list
        QTest::newRow("wrong types everywhere")
            << QByteArray(R"([{"id":1,"symbol":[],"name":{},"image":true,"current_price":"1", )"
                          R"("market_cap_rank":"1","sparkline_in_7d":"x"}] )")
            << 1;
        QTest::newRow("non-object elements") << QByteArray(R"([1,"a",null,[],{"id":"a"}])") << 1;
        QTest::newRow("huge numbers")
            << QByteArray(R"([{"current_price":1e308,"market_cap_rank":1e308,"ath":-1e308}])") << 1;
        QTest::newRow("not json") << QByteArray("\xff\xfe garbage") << -1;
        QTest::newRow("a number") << QByteArray("7") << -1;
    }
    void malformedEntriesNeverCrash() {
        QFETCH(QByteArray, text);
        QFETCH(int, records);
        const auto list = Coin::listFromJson(text);
        // Text that is not JSON, or a bare number, must give no list rather than an empty one.
        QCOMPARE(list.has_value(), records >= 0);
        if (list)
            QCOMPARE(int(list->size()), records);
    }

    void freshFormatterWritesTwoToEightDigits() {
        Coin coin;
        QCOMPARE(coin.numberFormatter.format(1234.5), QStringLiteral("1,234.50"));
        // Output carries two to eight fraction digits: 1234.5 is padded to "1,234.50", and
        // 0.123456789 rounds to "0.12345679".
        QCOMPARE(coin.numberFormatter.format(0.123456789), QStringLiteral("0.12345679"));
    }
};

// This runs the tests under a QCoreApplication. The .moc include is needed because Q_OBJECT is
// declared in this .cpp.
QTEST_GUILESS_MAIN(TestCoin)
#include "tst_coin.moc"
