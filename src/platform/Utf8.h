#pragma once

#include <QByteArray>

namespace Utf8 {

// Whether the bytes are well-formed UTF-8 text.
bool isValid(const QByteArray &bytes);

} // namespace Utf8
