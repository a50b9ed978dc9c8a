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

#include <memory>

namespace {
// Logos are small; anything bigger is no logo.
constexpr qint64 maximumImageBytes = qint64(4) * 1024 * 1024;
constexpr int scaledCacheEntries = 512;

QString scaledKey(const QUrl &url, const QSize &size, qreal devicePixelRatio) {
    return QStringLiteral("%1|%2x%3@%4")
        .arg(url.toString())
        .arg(size.width())
        .arg(size.height())
        .arg(devicePixelRatio);
}

QImage decode(const QByteArray &bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    return reader.read();
}
} // namespace

ImageLoader::ImageLoader(QNetworkAccessManager *network, const QString &cacheDirectory,
                         QObject *parent)
    : QObject(parent)
    , m_network(network)
    , m_diskCache(new QNetworkDiskCache(this))
    , m_scaled(scaledCacheEntries) {
    // The cache is ours, not the network manager's: a cache on the shared manager would also keep
    // the market answers.
    m_diskCache->setCacheDirectory(cacheDirectory);
}

ImageLoader::~ImageLoader() {
    for (QNetworkReply *reply : std::as_const(m_pending)) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

QString ImageLoader::defaultCacheDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
           QStringLiteral("/images");
}

QPixmap ImageLoader::circleImage(const QUrl &url, const QSize &size, qreal devicePixelRatio) {
    if (!url.isValid() || url.isRelative() || size.isEmpty())
        return {};
    const QString key = scaledKey(url, size, devicePixelRatio);
    if (const QPixmap *scaled = m_scaled.object(key))
        return *scaled;
    const auto image = m_images.constFind(url);
    if (image == m_images.constEnd()) {
        load(url);
        return {};
    }
    auto pixmap = std::make_unique<QPixmap>(
        QPixmap::fromImage(circleClipped(*image, size, devicePixelRatio)));
    QPixmap result = *pixmap;
    m_scaled.insert(key, pixmap.release());
    return result;
}

QImage ImageLoader::circleClipped(const QImage &source, const QSize &size, qreal devicePixelRatio) {
    const QSize pixels = size * devicePixelRatio;
    QImage result(pixels, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    if (source.isNull())
        return result;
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

void ImageLoader::load(const QUrl &url) {
    if (m_pending.contains(url))
        return;
    const auto failed = m_failedAt.constFind(url);
    if (failed != m_failedAt.constEnd() &&
        QDateTime::currentMSecsSinceEpoch() - *failed < retryPause.count())
        return;
    if (readFromDisk(url))
        return;
    if (!m_network ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        m_failedAt.insert(url, QDateTime::currentMSecsSinceEpoch());
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_network->get(request);
    m_pending.insert(url, reply);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onReply(reply); });
}

bool ImageLoader::readFromDisk(const QUrl &url) {
    std::unique_ptr<QIODevice> cached(m_diskCache->data(url));
    if (!cached)
        return false;
    const QImage image = decode(cached->read(maximumImageBytes));
    if (image.isNull()) {
        m_diskCache->remove(url);
        return false;
    }
    m_images.insert(url, image);
    // Announced from the event loop, like a download: callers are usually painting.
    QMetaObject::invokeMethod(
        this, [this, url] { Q_EMIT finished(url, true); }, Qt::QueuedConnection);
    return true;
}

void ImageLoader::onReply(QNetworkReply *reply) {
    reply->deleteLater();
    const QUrl url = m_pending.key(reply);
    m_pending.remove(url);
    QImage image;
    QByteArray bytes;
    if (reply->error() == QNetworkReply::NoError) {
        bytes = reply->read(maximumImageBytes + 1);
        if (bytes.size() <= maximumImageBytes)
            image = decode(bytes);
    }
    if (image.isNull()) {
        m_failedAt.insert(url, QDateTime::currentMSecsSinceEpoch());
        Q_EMIT finished(url, false);
        return;
    }
    m_failedAt.remove(url);
    m_images.insert(url, image);

    QNetworkCacheMetaData meta;
    meta.setUrl(url);
    meta.setSaveToDisk(true);
    meta.setLastModified(QDateTime::currentDateTimeUtc());
    if (QIODevice *device = m_diskCache->prepare(meta)) {
        device->write(bytes);
        m_diskCache->insert(device);
    }
    Q_EMIT finished(url, true);
}
