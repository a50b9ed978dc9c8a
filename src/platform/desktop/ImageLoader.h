#pragma once

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QSize>
#include <QString>
#include <QUrl>

#include <chrono>

class QNetworkAccessManager;
class QNetworkDiskCache;
class QNetworkReply;

// The one image loader of all rows and windows: downloads logos through the given network
// manager (one of their own, so that slow logos never hold the connections market data needs),
// keeps them in a disk cache and hands them out scaled to fit a size and clipped to a circle.
// Only the drawn sizes stay in memory, in a bounded cache. Each address is fetched at most once
// at a time; a failed address is tried again only after a pause. Logos are raster images of at
// most 4 MB that decode to at most 16 MB: a bigger body is cut off during the transfer, a bigger
// picture is refused, and so is any other format (an SVG could name local files).
class ImageLoader final : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 maximumBodyBytes = qint64(4) * 1024 * 1024;
    static constexpr int maximumDecodedMegabytes = 16;

    // The disk cache lives in cacheDirectory (the XDG cache folder in the program).
    ImageLoader(QNetworkAccessManager *network, const QString &cacheDirectory,
                QObject *parent = nullptr);
    ~ImageLoader() override;

    // The program's cache folder for images.
    static QString defaultCacheDirectory();

    // The image at the address, scaled aspect-fit into size and clipped to a circle; a null
    // pixmap while it loads or when it cannot be loaded (loading starts here).
    QPixmap circleImage(const QUrl &url, const QSize &size, qreal devicePixelRatio = 1.0);
    bool isLoading(const QUrl &url) const { return m_pending.contains(url); }

    // The scaled, clipped form of an image (transparent outside the circle).
    static QImage circleClipped(const QImage &source, const QSize &size, qreal devicePixelRatio);
    // A logo's bytes decoded to fit within pixels where the format allows it; a null image for
    // anything but a raster image within the limits.
    static QImage decode(const QByteArray &bytes, const QSize &pixels);

    std::chrono::milliseconds retryPause{60'000};
    // A transfer still running after this long is given up.
    std::chrono::milliseconds transferTimeout{20'000};

Q_SIGNALS:
    // After each download (or cache read) of an address ends.
    void finished(const QUrl &url, bool loaded);

private:
    void load(const QUrl &url);
    void onReply(QNetworkReply *reply, QByteArray bytes);
    bool readFromDisk(const QUrl &url);
    // The downloaded bytes of a loaded address: memory first, then the disk cache.
    QByteArray encoded(const QUrl &url);
    void fail(const QUrl &url);

    QNetworkAccessManager *m_network;
    QNetworkDiskCache *m_diskCache;
    // Addresses whose bytes decode, with the bytes while they fit the cache.
    QSet<QUrl> m_loaded;
    QCache<QUrl, QByteArray> m_encoded;
    QCache<QString, QPixmap> m_scaled;
    QHash<QUrl, QNetworkReply *> m_pending;
    QHash<QUrl, qint64> m_failedAt;
};
