#include "FuzzSupport.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace FuzzSupport {

void setUp() {
    static bool done = false;
    if (done)
        return;
    done = true;
    // Stores write under the user's folders: a temporary home for the run.
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/quillmore-fuzz-XXXXXX"));
    for (const char *variable :
         {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(variable, home.path().toUtf8());
    static int argc = 1;
    static char name[] = "quillmore-fuzz";
    static char *argv[] = {name, nullptr};
    static auto app = std::make_unique<QCoreApplication>(argc, argv);
    Log::setSink([](const QString &) {});
}

QByteArray bytes(const uint8_t *data, size_t size) {
    // A copy: some readers expect the terminating zero a raw view lacks.
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

void fail(const char *what) {
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}

} // namespace FuzzSupport
