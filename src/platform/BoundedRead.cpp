#include "platform/BoundedRead.h"

#include <QIODevice>

namespace BoundedRead {

std::optional<QByteArray> readAtMost(QIODevice &device, qint64 limit) {
    if (!device.isSequential() && device.size() > limit)
        return std::nullopt;
    // One byte more than allowed tells a file that grew since its size was looked at.
    QByteArray bytes = device.read(limit + 1);
    if (bytes.size() > limit)
        return std::nullopt;
    return bytes;
}

} // namespace BoundedRead
