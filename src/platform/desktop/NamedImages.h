#pragma once

#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QSize>
#include <QString>

#include <optional>

// The program's own images, by name ("bitcoinsign.circle", ...), and its icon.
namespace NamedImages {

// Nothing when the program has no image of that name.
std::optional<QIcon> image(const QString &name);
// The image in one colour (its shape kept), drawn once at the given size for ordinary and double
// density screens.
std::optional<QIcon> image(const QString &name, const QColor &color, const QSize &size);
QIcon applicationIcon();
// The icon drawn at 64 x 64 as PNG bytes, for panels that find it as a file: made from the SVG
// once and kept in the resources, so that no start encodes it.
QByteArray applicationIconPng();

} // namespace NamedImages
