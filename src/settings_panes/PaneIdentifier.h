#pragma once

#include <QString>

// The texts that name the settings window's panes; each is made on first use.
namespace PaneIdentifier {

const QString &general();
const QString &exchange();
const QString &about();

} // namespace PaneIdentifier
