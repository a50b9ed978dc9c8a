// The settings file reader. Reading a file and writing it back with one value changed keeps
// every other line: the lines that do not decode verbatim and in order, the others with their
// values.
#include "FuzzSupport.h"
#include "platform/SettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzSupport::setUp();
    const SettingsFile read = SettingsFile::parse(FuzzSupport::bytes(data, size));
    const QString changed = QStringLiteral("AppReviewLaunches");

    SettingsFile written = read;
    written.setValue(changed, qlonglong(size));
    const SettingsFile again = SettingsFile::parse(written.toBytes());

    FUZZ_CHECK(again.value(changed) == QVariant(qlonglong(size)));
    for (const QString &key : read.keys()) {
        if (key == changed)
            continue;
        // Compared in their written form: a NaN is not equal to itself.
        FUZZ_CHECK(again.contains(key));
        FUZZ_CHECK(SettingsFile::encodeValue(again.value(key)) ==
                   SettingsFile::encodeValue(read.value(key)));
    }
    // A line of the changed key that did not decode gives way to the new value.
    const auto ofChangedKey = [&](const QByteArray &line) {
        const qsizetype eq = line.indexOf('=');
        return eq > 0 &&
               QString::fromUtf8(QByteArray::fromPercentEncoding(line.left(eq))) == changed;
    };
    QList<QByteArray> kept = read.undecodableLines();
    kept.removeIf(ofChangedKey);
    QList<QByteArray> keptAgain = again.undecodableLines();
    keptAgain.removeIf(ofChangedKey);
    FUZZ_CHECK(keptAgain == kept);
    return 0;
}
