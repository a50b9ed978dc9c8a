#pragma once

#include <QByteArray>

#include <optional>

class QIODevice;

namespace BoundedRead {

// The whole of an open file or device when it holds at most `limit` bytes, else nothing. A file
// whose size already says it is too big is not read at all.
std::optional<QByteArray> readAtMost(QIODevice &device, qint64 limit);

} // namespace BoundedRead
