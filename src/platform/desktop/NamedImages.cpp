/*
 * Finds the program's SVG images in its compiled-in resources by name and turns them into icons,
 * either as they are or recoloured into one colour at two pixel densities. The application icon
 * comes from the same resources, as SVG and as stored PNG bytes.
 */
#include "platform/desktop/NamedImages.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <utility>

// The images live in the library's resources, which a static link does not load by itself.
// (Outside any namespace, as the resource initialiser wants.)
static void loadResources() {
    static bool loaded = false;
    // The guard makes the resource registration run only on the first call of any lookup.
    if (!std::exchange(loaded, true))
        Q_INIT_RESOURCE(quillmore);
}

namespace NamedImages {

namespace {

std::optional<QString> pathOf(const QString &name) {
    loadResources();
    const QString path = QStringLiteral(":/images/%1.svg").arg(name);
    // A name with a slash could reach outside the images folder, so it counts as unknown, like a
    // missing file.
    if (name.contains(QLatin1Char('/')) || !QFile::exists(path))
        return std::nullopt;
    return path;
}

} // namespace

std::optional<QIcon> image(const QString &name) {
    const std::optional<QString> path = pathOf(name);
    if (!path)
        return std::nullopt;
    return QIcon(*path);
}

std::optional<QIcon> image(const QString &name, const QColor &color, const QSize &size) {
    const std::optional<QString> path = pathOf(name);
    if (!path)
        return std::nullopt;
    QSvgRenderer renderer(*path);
    if (!renderer.isValid())
        return std::nullopt;
    QIcon icon;
    const QRectF frame(QPointF(0, 0), QSizeF(size));
    // E.g. a 16 x 16 size yields 16 x 16 and 32 x 32 pixel images, both drawn into the same 16 x
    // 16 frame.
    for (const qreal ratio : {1.0, 2.0}) {
        QImage drawn(size * ratio, QImage::Format_ARGB32_Premultiplied);
        drawn.setDevicePixelRatio(ratio);
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        renderer.render(&painter, frame);
        // Every drawn pixel takes the colour, with the coverage it had.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(frame, color);
        painter.end();
        icon.addPixmap(QPixmap::fromImage(drawn));
    }
    return icon;
}

QIcon applicationIcon() {
    loadResources();
    return QIcon(QStringLiteral(":/icons/quillmore.svg"));
}

QByteArray applicationIconPng() {
    loadResources();
    QFile file(QStringLiteral(":/icons/quillmore-64.png"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace NamedImages
