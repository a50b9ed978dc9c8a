#include "platform/desktop/NamedImages.h"

#include <QFile>

#include <utility>

// The images live in the library's resources, which a static link does not load by itself.
// (Outside any namespace, as the resource initialiser wants.)
static void loadResources() {
    static bool loaded = false;
    if (!std::exchange(loaded, true))
        Q_INIT_RESOURCE(quillmore);
}

namespace NamedImages {

std::optional<QIcon> image(const QString &name) {
    loadResources();
    const QString path = QStringLiteral(":/images/%1.svg").arg(name);
    if (name.contains(QLatin1Char('/')) || !QFile::exists(path))
        return std::nullopt;
    return QIcon(path);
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
