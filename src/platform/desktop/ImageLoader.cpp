/*
 * Serves logos as circle-clipped pixmaps from three tiers: a bounded cache of drawn pixmaps, a
 * bounded cache of downloaded bytes, and a disk cache filled after each good download. circleImage
 * answers from the first tier and decodes from the lower ones once an address is in m_loaded.
 * Otherwise it starts load, which tries the disk before the network, and returns a null pixmap
 * until finished tells callers to ask again. Downloads are capped in bytes and time while they
 * run, and a failure holds back new attempts for retryPause.
 */
#include "platform/desktop/ImageLoader.h"

#include <QBuffer>
#include <QDateTime>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

namespace {
// Costs in bytes: a few megabytes hold every logo of a popup and a detail window many times over.
constexpr qsizetype encodedCacheBytes = qsizetype(8) * 1024 * 1024;
constexpr qsizetype scaledCacheBytes = qsizetype(16) * 1024 * 1024;
constexpr qint64 readAheadBytes = qint64(64) * 1024;
// A size to check that downloaded bytes decode at all.
constexpr QSize probeSize{64, 64};

// E.g. an address drawn at 32 x 32 with ratio 2 gives "<address>|32x32@2", so each drawn size and
// density is cached apart.
QString scaledKey(const QUrl &url, const QSize &size, qreal devicePixelRatio) {
    return QStringLiteral("%1|%2x%3@%4")
        .arg(url.toString())
        .arg(size.width())
        .arg(size.height())
        .arg(devicePixelRatio);
}

bool isRasterFormat(const QByteArray &format) {
    // Matched on the reader's lower-cased format name; anything else, SVG included, decodes to
    // nothing.
    static const QSet<QByteArray> raster{"png", "jpeg", "jpg", "gif", "bmp", "webp", "ico"};
    return raster.contains(format.toLower());
}
} // namespace

ImageLoader::ImageLoader(QNetworkAccessManager *network, const QString &cacheDirectory,
                         QObject *parent)
    : QObject(parent)
    , m_network(network)
    , m_diskCache(new QNetworkDiskCache(this))
    , m_encoded(encodedCacheBytes)
    , m_scaled(scaledCacheBytes) {
    // The cache is ours, not the network manager's: a cache on a shared manager would also keep
    // the market answers.
    m_diskCache->setCacheDirectory(cacheDirectory);
}

ImageLoader::~ImageLoader() {
    for (QNetworkReply *reply : std::as_const(m_pending)) {
        // Disconnected first, so the finished signal that abort sends no longer reaches onReply
        // while this object is being destroyed.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

QString ImageLoader::defaultCacheDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
           QStringLiteral("/images");
}

QImage ImageLoader::decode(const QByteArray &bytes, const QSize &pixels) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    reader.setAllocationLimit(maximumDecodedMegabytes);
    if (!isRasterFormat(reader.format()))
        return {};
    // Judged by the picture's size before any pixel is decoded.
    const QSize full = reader.size();
    // Four bytes a pixel: 2048 x 2048 makes exactly 16 MB and passes, while 2049 x 2048 is
    // refused.
    if (!full.isValid() || full.isEmpty() ||
        qint64(full.width()) * full.height() * 4 > qint64(maximumDecodedMegabytes) * 1024 * 1024)
        return {};
    // Where the format can scale while decoding, a larger picture is read straight at its fitted
    // size: e.g. 512 x 256 into 64 x 64 reads 64 x 32. expandedTo keeps a very thin picture from
    // scaling to zero.
    if (reader.supportsOption(QImageIOHandler::ScaledSize) &&
        (full.width() > pixels.width() || full.height() > pixels.height()))
        reader.setScaledSize(full.scaled(pixels, Qt::KeepAspectRatio).expandedTo({1, 1}));
    return reader.read();
}

QPixmap ImageLoader::circleImage(const QUrl &url, const QSize &size, qreal devicePixelRatio) {
    if (!url.isValid() || url.isRelative() || size.isEmpty())
        return {};
    const QString key = scaledKey(url, size, devicePixelRatio);
    if (const QPixmap *scaled = m_scaled.object(key))
        return *scaled;
    // An address never loaded, or dropped after a failure, starts a load; the caller draws nothing
    // until finished announces it.
    if (!m_loaded.contains(url)) {
        load(url);
        return {};
    }
    const QByteArray bytes = encoded(url);
    const QImage image = decode(bytes, size * devicePixelRatio);
    if (image.isNull()) {
        // Gone from the disk cache meanwhile: fetched again.
        m_loaded.remove(url);
        load(url);
        return {};
    }
    auto pixmap =
        std::make_unique<QPixmap>(QPixmap::fromImage(circleClipped(image, size, devicePixelRatio)));
    QPixmap result = *pixmap;
    const qsizetype cost = qsizetype(result.width()) * result.height() * 4;
    // The cache takes ownership and may delete the pixmap at once when it is over budget, so the
    // copy made before is what is returned.
    m_scaled.insert(key, pixmap.release(), cost);
    return result;
}

QImage ImageLoader::circleClipped(const QImage &source, const QSize &size, qreal devicePixelRatio) {
    const QSize pixels = size * devicePixelRatio;
    QImage result(pixels, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    if (source.isNull())
        return result;
    // Aspect-fit, then centred: a 100 x 50 source into 64 x 64 becomes 64 x 32, drawn at (0, 16).
    const QImage fitted = source.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(QPointF(0, 0), QSizeF(pixels)));
    painter.setClipPath(circle);
    const QPoint origin((pixels.width() - fitted.width()) / 2,
                        (pixels.height() - fitted.height()) / 2);
    painter.drawImage(origin, fitted);
    painter.end();
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

QByteArray ImageLoader::encoded(const QUrl &url) {
    if (const QByteArray *bytes = m_encoded.object(url))
        return *bytes;
    // The device from the disk cache belongs to the caller and is freed here; a missing entry
    // gives empty bytes.
    std::unique_ptr<QIODevice> cached(m_diskCache->data(url));
    if (!cached)
        return {};
    // One byte past the limit is read, so an entry that is too big shows itself without reading
    // the rest.
    QByteArray bytes = cached->read(maximumBodyBytes + 1);
    if (bytes.size() > maximumBodyBytes)
        return {};
    m_encoded.insert(url, new QByteArray(bytes), bytes.size());
    return bytes;
}

void ImageLoader::fail(const QUrl &url) {
    // Forgets the bytes so the next request goes through load, where the recorded time holds it
    // back for retryPause.
    m_loaded.remove(url);
    m_encoded.remove(url);
    m_failedAt.insert(url, QDateTime::currentMSecsSinceEpoch());
}

void ImageLoader::load(const QUrl &url) {
    if (m_pending.contains(url))
        return;
    const auto failed = m_failedAt.constFind(url);
    if (failed != m_failedAt.constEnd() &&
        QDateTime::currentMSecsSinceEpoch() - *failed < retryPause.count())
        return;
    if (readFromDisk(url))
        return;
    // Without a network manager, or for a scheme other than http and https, the address fails at
    // once and is retried only after the pause.
    if (!m_network ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        fail(url);
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_network->get(request);
    m_pending.insert(url, reply);
    // The body is taken as it comes and the network thread reads no further ahead than this, so
    // the cut-off below holds however fast the sender: a too big body is never held whole.
    reply->setReadBufferSize(readAheadBytes);
    auto body = std::make_shared<QByteArray>();
    connect(reply, &QNetworkReply::readyRead, reply, [reply, body] {
        // Takes only what still fits under the limit plus one byte; a body that passes the limit
        // is aborted, and the abort makes onReply see an error.
        body->append(reply->read(maximumBodyBytes + 1 - body->size()));
        if (body->size() > maximumBodyBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64, qint64 total) {
        // A declared length above the limit aborts before the body arrives; an unknown total (-1)
        // passes and is left to the readyRead check.
        if (total > maximumBodyBytes)
            reply->abort();
    });
    // However slowly the bytes drip in, the transfer ends.
    QTimer::singleShot(transferTimeout, reply, [reply] {
        if (reply->isRunning())
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, body] {
        // Bytes still buffered when the transfer ends are taken here before onReply.
        body->append(reply->read(maximumBodyBytes + 1 - body->size()));
        onReply(reply, std::move(*body));
    });
}

bool ImageLoader::readFromDisk(const QUrl &url) {
    const QByteArray bytes = encoded(url);
    if (bytes.isEmpty() || decode(bytes, probeSize).isNull()) {
        m_encoded.remove(url);
        m_diskCache->remove(url);
        return false;
    }
    m_loaded.insert(url);
    // Announced from the event loop, like a download: callers are usually painting.
    QMetaObject::invokeMethod(
        this, [this, url] { Q_EMIT finished(url, true); }, Qt::QueuedConnection);
    return true;
}

void ImageLoader::onReply(QNetworkReply *reply, QByteArray bytes) {
    reply->deleteLater();
    const QUrl url = m_pending.key(reply);
    m_pending.remove(url);
    if (reply->error() != QNetworkReply::NoError)
        bytes.clear();
    if (bytes.isEmpty() || bytes.size() > maximumBodyBytes || decode(bytes, probeSize).isNull()) {
        fail(url);
        Q_EMIT finished(url, false);
        return;
    }
    m_failedAt.remove(url);
    m_loaded.insert(url);
    m_encoded.insert(url, new QByteArray(bytes), bytes.size());

    QNetworkCacheMetaData meta;
    meta.setUrl(url);
    meta.setSaveToDisk(true);
    meta.setLastModified(QDateTime::currentDateTimeUtc());
    // A null device from prepare leaves the bytes in memory only.
    if (QIODevice *device = m_diskCache->prepare(meta)) {
        device->write(bytes);
        m_diskCache->insert(device);
    }
    Q_EMIT finished(url, true);
}
