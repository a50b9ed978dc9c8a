#pragma once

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
// manager, keeps them in a disk cache and hands them out scaled to fit a size and clipped to a
// circle. Each address is fetched at most once at a time; a failed address is tried again only
// after a pause.
class ImageLoader final : public QObject {
    Q_OBJECT

public:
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

    std::chrono::milliseconds retryPause{60'000};

Q_SIGNALS:
    // After each download (or cache read) of an address ends.
    void finished(const QUrl &url, bool loaded);

private:
    void load(const QUrl &url);
    void onReply(QNetworkReply *reply);
    bool readFromDisk(const QUrl &url);

    QNetworkAccessManager *m_network;
    QNetworkDiskCache *m_diskCache;
    QHash<QUrl, QImage> m_images;
    QCache<QString, QPixmap> m_scaled;
    QHash<QUrl, QNetworkReply *> m_pending;
    QHash<QUrl, qint64> m_failedAt;
};
