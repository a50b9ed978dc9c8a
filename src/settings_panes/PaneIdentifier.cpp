/*
 * Each identifier is a function-local static, built on its first call and returned by reference,
 * so every caller shares one QString.
 */
#include "settings_panes/PaneIdentifier.h"

namespace PaneIdentifier {

const QString &general() {
    static const QString identifier = QStringLiteral("general");
    return identifier;
}

const QString &exchange() {
    static const QString identifier = QStringLiteral("exchange");
    return identifier;
}

const QString &about() {
    static const QString identifier = QStringLiteral("about");
    return identifier;
}

} // namespace PaneIdentifier
