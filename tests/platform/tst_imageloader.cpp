/*
 * Tests ImageLoader, which downloads pictures, decodes them and hands out circular images at a
 * requested size, using a local FakeHttpService and, for bodies that never end or trickle in, a
 * FakeStreamingService. circleImage does not block: while a download is running it returns a null
 * image, and it starts a download when one is needed. The finished signal, whose second argument
 * tells whether it succeeded, marks the end, after which the same call returns the drawn image.
 * Each test builds its own loader over a fresh temporary cache folder, so the disk cache only
 * carries over where one test reuses its folder on purpose.
 */
#include "FakeHttpService.h"
#include "FakeStreamingService.h"
#include "TestEnvironment.h"
#include "TinyPng.h"
#include "platform/desktop/ImageLoader.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

class TestImageLoader : public QObject {
    Q_OBJECT

private:
    FakeHttpService m_service;
    QNetworkAccessManager m_network;
    // Held by unique_ptr so init can swap in a new empty temporary folder for every test, removing
    // the previous one.
    std::unique_ptr<QTemporaryDir> m_cache;

    QUrl logo(const QString &name) const {
        // Resolving an absolute "/images/..." path replaces whatever path the base URL has.
        return m_service.baseUrl().resolved(QUrl(QStringLiteral("/images/") + name));
    }

private Q_SLOTS:
    void initTestCase() {
        TestEnvironment::isolateUserFolders();
        QVERIFY(m_service.start());
    }
    void init() {
        m_cache = std::make_unique<QTemporaryDir>();
        m_service.clearRequests();
    }

    void oneFetchPerAddressAtATime() {
        // The 100 ms delay keeps the first download running while the following calls arrive, so
        // they find it still in progress.
        FakeHttpService::Reply reply{200, tinyPng(Qt::red), "image/png", 100ms};
        m_service.setReply(QStringLiteral("/images/slow.png"), reply);
        ImageLoader loader(&m_network, m_cache->path());
        QSignalSpy finished(&loader, &ImageLoader::finished);
        const QUrl url = logo(QStringLiteral("slow.png"));
        QVERIFY(loader.circleImage(url, {28, 28}).isNull());
        QVERIFY(loader.circleImage(url, {28, 28}).isNull());
        // A different size for the same address still shares that one download, as the per-address
        // request count below shows.
        QVERIFY(loader.circleImage(url, {40, 40}).isNull());
        QVERIFY(loader.isLoading(url));
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().at(1).toBool(), true);
        QCOMPARE(m_service.requestCount(QStringLiteral("/images/slow.png")), 1);
        QCOMPARE(loader.circleImage(url, {28, 28}).size(), QSize(28, 28));
    }

    void aspectFitInACircle() {
        // 16 x 8: fitted into 28 x 28 it is 28 x 14, centred.
        m_service.setReply(QStringLiteral("/images/wide.png"),
                           FakeHttpService::Reply{200, tinyPng(Qt::red, 16, 8), "image/png"});
        ImageLoader loader(&m_network, m_cache->path());
        QSignalSpy finished(&loader, &ImageLoader::finished);
        const QUrl url = logo(QStringLiteral("wide.png"));
        loader.circleImage(url, {28, 28});
        QTRY_COMPARE(finished.size(), 1);
        const QImage image = loader.circleImage(url, {28, 28}).toImage();
        QCOMPARE(image.size(), QSize(28, 28));
        // The 28 x 14 fit leaves (28 - 14) / 2 = 7 rows above, so it covers rows 7 to 20: (14, 3)
        // lies above it and (14, 10) inside it; (0, 7) is about 15.7 from the centre, outside the
        // radius of 14.
        QCOMPARE(image.pixelColor(14, 14), QColor(Qt::red));
        QCOMPARE(image.pixelColor(14, 3).alpha(), 0); // above the fitted image
        QCOMPARE(image.pixelColor(14, 10), QColor(Qt::red));
        QCOMPARE(image.pixelColor(0, 7).alpha(), 0); // the image's corner, cut by the circle
    }

    void failureLeavesNothingAndWaits() {
        // A 404 makes the download fail, and finished reports false.
        m_service.setReply(QStringLiteral("/images/missing.png"), 404, "no");
        ImageLoader loader(&m_network, m_cache->path());
        QSignalSpy finished(&loader, &ImageLoader::finished);
        const QUrl url = logo(QStringLiteral("missing.png"));
        QVERIFY(loader.circleImage(url, {28, 28}).isNull());
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().at(1).toBool(), false);
        // Not asked again at every paint.
        QVERIFY(loader.circleImage(url, {28, 28}).isNull());
        QVERIFY(!loader.isLoading(url));
        QCOMPARE(m_service.requestCount(QStringLiteral("/images/missing.png")), 1);
        // After the pause it is tried again.
        loader.retryPause = 0ms;
        loader.circleImage(url, {28, 28});
        QVERIFY(loader.isLoading(url));
        QTRY_COMPARE(finished.size(), 2);
    }

    void notAnImage() {
        m_service.setReply(QStringLiteral("/images/text.png"), 200, "hello");
        ImageLoader loader(&m_network, m_cache->path());
        QSignalSpy finished(&loader, &ImageLoader::finished);
        loader.circleImage(logo(QStringLiteral("text.png")), {28, 28});
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().at(1).toBool(), false);
        // An address that does not parse gives a null image straight away.
        QVERIFY(loader.circleImage(QUrl(QStringLiteral("not a url")), {28, 28}).isNull());
    }

    // Decoded originals were kept whole: eight large logos held gigabytes. A picture that decodes
    // to more than 16 MB is refused; one within the limit is drawn.
    void decodedSizeLimit_data() {
        QTest::addColumn<int>("side");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("2000 x 2000, 16 million bytes") << 2000 << true;
        QTest::newRow("2100 x 2100, 17.6 million bytes") << 2100 << false;
    }
    void decodedSizeLimit() {
        QFETCH(int, side);
        QFETCH(bool, loaded);
        // Format_ARGB32 takes four bytes per pixel, which is where the row names' byte counts come
        // from: 2000 * 2000 * 4 = 16,000,000 and 2100 * 2100 * 4 = 17,640,000.
        QImage picture(side, side, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(picture.save(&buffer, "PNG"));
        m_service.setReply(QStringLiteral("/images/big.png"),
                           FakeHttpService::Reply{200, png, "image/png"});
        ImageLoader loader(&m_network, m_cache->path());
        QSignalSpy finished(&loader, &ImageLoader::finished);
        const QUrl url = logo(QStringLiteral("big.png"));
        loader.circleImage(url, {28, 28});
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().at(1).toBool(), loaded);
        QCOMPARE(loader.circleImage(url, {28, 28}).isNull(), !loaded);
    }

    // Logos come in any of these formats; WebP needs Qt's separate image plugins package.
    void rasterFormatsAreDrawn_data() {
        QTest::addColumn<QByteArray>("format");
        // Each format must be one the installed Qt image plugins can write; a missing plugin fails
        // the save below with its own message, before the loader is involved.
        for (const char *format : {"PNG", "JPEG", "BMP", "ICO", "WEBP"})
            QTest::newRow(format) << QByteArray(format);
    }
    void rasterFormatsAreDrawn() {
        QFETCH(QByteArray, format);
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY2(picture.save(&buffer, format.constData()), "no image plugin for the format");
        const QString path = QStringLiteral("/images/logo.") + QString::fromLatin1(format);
        // The content type is built from the lower-cased format name, for example image/webp.
        m_service.setReply(path, FakeHttpService::Reply{200, bytes, "image/" + format.toLower()});
        ImageLoader loader(&m_network, m_cache->path());
        QSignalSpy finished(&loader, &ImageLoader::finished);
        const QUrl url = m_service.baseUrl().resolved(QUrl(path));
        loader.circleImage(url, {28, 28});
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().at(1).toBool(), true);
        // Near red: JPEG and WebP may shift the colour a little.
        const QColor centre = loader.circleImage(url, {28, 28}).toImage().pixelColor(14, 14);
        // The bounds accept any strongly red centre, allowing for small colour shifts from lossy
        // formats, and print the colour when they fail.
        QVERIFY2(centre.red() > 200 && centre.green() < 60 && centre.blue() < 60,
                 qPrintable(centre.name()));
    }

    // An SVG logo drew the local files its image elements named: only raster formats decode.
    void vectorLogoIsRefused() {
        // The SVG is a well-formed red square, so its refusal comes from the format alone and not
        // from a broken document.
        m_service.setReply(
            QStringLiteral("/images/logo.svg"),
            FakeHttpService::Reply{200,
                                   R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" )"
                                   R"(height="16"><rect width="16" height="16" fill="red"/></svg>)",
                                   "image/svg+xml"});
        ImageLoader loader(&m_network, m_cache->path());
        QSignalSpy finished(&loader, &ImageLoader::finished);
        const QUrl url = logo(QStringLiteral("logo.svg"));
        loader.circleImage(url, {28, 28});
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().at(1).toBool(), false);
        QVERIFY(loader.circleImage(url, {28, 28}).isNull());
    }

    // The body limit was applied only once the whole body had arrived (a 500 MB body was held
    // whole): the transfer is cut off as soon as it passes 4 MB.
    void endlessBodyIsCutOff() {
        FakeStreamingService service(FakeStreamingService::Mode::Endless);
        QVERIFY(service.start());
        ImageLoader loader(&m_network, m_cache->path());
        QSignalSpy finished(&loader, &ImageLoader::finished);
        loader.circleImage(service.url(QStringLiteral("/endless.png")), {28, 28});
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().at(1).toBool(), false);
        QTRY_VERIFY(service.clientHungUp());
        // The bound only checks that the sending stopped far short of an unbounded amount once the
        // loader hung up.
        QVERIFY2(service.bodyBytesSent() < 64 * 1024 * 1024,
                 qPrintable(QString::number(service.bodyBytesSent())));
    }

    // A logo that drips in held its connection for good; the transfer now ends after the time-out.
    void slowTransferTimesOut() {
        FakeStreamingService service(FakeStreamingService::Mode::Drip);
        QVERIFY(service.start());
        ImageLoader loader(&m_network, m_cache->path());
        // A 300 ms timeout keeps the test short; isLoading is true right after the call and false
        // once finished has fired.
        loader.transferTimeout = 300ms;
        QSignalSpy finished(&loader, &ImageLoader::finished);
        const QUrl url = service.url(QStringLiteral("/drip.png"));
        loader.circleImage(url, {28, 28});
        QVERIFY(loader.isLoading(url));
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().at(1).toBool(), false);
        QVERIFY(!loader.isLoading(url));
        QTRY_VERIFY(service.clientHungUp());
    }

    void diskCacheServesAFreshLoader() {
        m_service.setReply(QStringLiteral("/images/cached.png"),
                           FakeHttpService::Reply{200, tinyPng(Qt::blue), "image/png"});
        const QUrl url = logo(QStringLiteral("cached.png"));
        {
            ImageLoader first(&m_network, m_cache->path());
            QSignalSpy finished(&first, &ImageLoader::finished);
            first.circleImage(url, {28, 28});
            QTRY_COMPARE(finished.size(), 1);
        }
        // With the reply switched to 404, a blue centre and a single recorded request show that
        // the second loader read from the disk cache.
        m_service.setReply(QStringLiteral("/images/cached.png"), 404, "gone");
        ImageLoader second(&m_network, m_cache->path());
        QSignalSpy finished(&second, &ImageLoader::finished);
        second.circleImage(url, {28, 28});
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().at(1).toBool(), true);
        QCOMPARE(second.circleImage(url, {28, 28}).toImage().pixelColor(14, 14), QColor(Qt::blue));
        QCOMPARE(m_service.requestCount(QStringLiteral("/images/cached.png")), 1);
    }
};

// QTEST_MAIN creates the GUI application object, which drawing these images needs, unlike the
// GUI-less runner the other network tests use.
QTEST_MAIN(TestImageLoader)
#include "tst_imageloader.moc"
