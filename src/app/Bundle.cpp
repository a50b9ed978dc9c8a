/*
 * Gives the build's version text, or nothing when the build defined it empty.
 */
#include "app/Bundle.h"

namespace Bundle {

std::optional<QString> versionText() {
    const QString version = QStringLiteral(QUILLMORE_VERSION);
    if (version.isEmpty())
        return std::nullopt;
    return version;
}

} // namespace Bundle
