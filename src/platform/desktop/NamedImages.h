#pragma once

#include <QIcon>
#include <QString>

#include <optional>

// The program's own images, by name ("bitcoinsign.circle", ...), and its icon.
namespace NamedImages {

// Nothing when the program has no image of that name.
std::optional<QIcon> image(const QString &name);
QIcon applicationIcon();

} // namespace NamedImages
