/*
 * Decodes the bytes as UTF-8 and reports whether the decoder met a malformed sequence.
 */
#include "platform/Utf8.h"

#include <QStringDecoder>

namespace Utf8 {

bool isValid(const QByteArray &bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace Utf8
