#pragma once

#include <QByteArray>
#include <QtGlobal>

// Points every outside service at a closed port on loopback, so that what a test starts on the
// way (the live feed that the first display price makes) never leaves the machine.
inline void pointServicesAtNothing() {
    for (const char *variable :
         {"QUILLMORE_COINGECKO_URL", "QUILLMORE_BINANCE_STREAM_URL", "QUILLMORE_BINANCE_API_URL",
          "QUILLMORE_COINBASE_API_URL", "QUILLMORE_COINBASE_FEED_URL", "QUILLMORE_RATES_URL"})
        qputenv(variable, "http://127.0.0.1:9");
}
