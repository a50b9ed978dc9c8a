// Oversized input from outside, measured on the real classes (one run each, with the stall and the
// peak memory it causes):
//   - the settings mirror taking in a change of 1,000 keys made elsewhere to the synced file,
//     after a start that took in a synced file newer than the local settings;
//   - a websocket peer sending one 100 MB text frame, as a price event padded out, to the client
//     the live feeds use; the receiver parses what it gets as the feeds do.
// The stall is the longest time the main thread did not get back to its event loop; the peak is
// the resident memory's high-water mark above what was resident before.
#include "platform/DefaultsStore.h"
#include "platform/JsonMap.h"
#include "platform/KeyValueFile.h"
#include "platform/WebSocketClient.h"
#include "settings/CloudUserDefaults.h"

#include "BenchmarkMain.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <thread>

using namespace std::chrono_literals;

namespace {

qint64 statusKilobytes(const QByteArray &field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Starts a new high-water mark at what is resident now.
void resetPeak() {
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

// The longest gap between two turns of the main thread's event loop, while it lives.
class StallMeter final {
public:
    StallMeter() {
        m_clock.start();
        m_ticker.setInterval(1ms);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] { tick(); });
        m_ticker.start();
    }
    void tick() {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }
    double longestMs() {
        tick();
        return double(m_longest) / 1e6;
    }

private:
    QElapsedTimer m_clock;
    QTimer m_ticker;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

void writeFile(const QString &path, const QByteArray &content) {
    QSaveFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    file.commit();
}

QByteArray syncedContent(int keys, int round) {
    QByteArray content = "{";
    for (int i = 0; i < keys; ++i) {
        if (i > 0)
            content += ", ";
        content += "\"outside_" + QByteArray::number(i) + "\": " + QByteArray::number(round);
    }
    return content + "}";
}

void BM_OutsideChangeOfThousandKeys(benchmark::State &state) {
    QTemporaryDir dir;
    const QString cloudPath = dir.filePath(QStringLiteral("synced/cloud-settings.json"));
    const QString localPath = dir.filePath(QStringLiteral("local.conf"));
    // A start that takes in a synced file newer than the local settings.
    writeFile(localPath, "fiat_currency=s:USD\n");
    QDir().mkpath(QFileInfo(cloudPath).absolutePath());
    writeFile(cloudPath, R"({"fiat_currency": "EUR"})");
    QFile cloudFile(cloudPath);
    cloudFile.open(QIODevice::ReadWrite);
    cloudFile.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    cloudFile.close();
    QFile localFile(localPath);
    localFile.open(QIODevice::ReadWrite);
    localFile.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-30),
                          QFileDevice::FileModificationTime);
    localFile.close();

    DefaultsStore local(localPath);
    local.registerDefaults({{QStringLiteral("show_$_prefix"), true},
                            {QStringLiteral("fiat_currency"), QStringLiteral("USD")}});
    KeyValueFile cloud(cloudPath);
    CloudUserDefaults mirror(&local, &cloud);
    mirror.start(QString());

    int round = 0;
    for (auto _ : state) {
        writeFile(cloudPath, syncedContent(1000, ++round));
        resetPeak();
        const qint64 before = statusKilobytes("VmRSS:");
        QElapsedTimer timer;
        timer.start();
        // What the file's change notice runs.
        cloud.takeExternalChange();
        mirror.notificationFromCloud();
        state.counters["stall_ms"] = double(timer.nsecsElapsed()) / 1e6;
        state.counters["peak_MB"] = double(statusKilobytes("VmHWM:") - before) / 1024.0;
    }
}
BENCHMARK(BM_OutsideChangeOfThousandKeys)->Iterations(5)->Unit(benchmark::kMillisecond);

// A websocket peer on loopback, on a thread of its own so that its writing does not count as
// the client's stall: answers the handshake, then sends one text frame of the given size.
class BigFramePeer final {
public:
    // The frame is made beforehand, so that its memory is not counted as the client's.
    explicit BigFramePeer(const QByteArray &frame)
        : m_frame(frame) {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_listener, 1);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~BigFramePeer() {
        m_thread.join();
        ::close(m_listener);
    }
    quint16 port() const { return m_port; }

private:
    void serve() {
        const int peer = ::accept(m_listener, nullptr, nullptr);
        if (peer < 0)
            return;
        QByteArray request;
        char buffer[4096];
        while (!request.contains("\r\n\r\n")) {
            const ssize_t n = ::read(peer, buffer, sizeof buffer);
            if (n <= 0)
                break;
            request.append(buffer, n);
        }
        QByteArray key;
        for (const QByteArray &line : request.split('\n')) {
            if (line.toLower().startsWith("sec-websocket-key:"))
                key = line.mid(18).trimmed();
        }
        const QByteArray accept =
            QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                     QCryptographicHash::Sha1)
                .toBase64();
        const QByteArray answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                                  "Connection: Upgrade\r\nSec-WebSocket-Accept: " +
                                  accept + "\r\n\r\n";
        for (const QByteArray *out : {&answer, &m_frame}) {
            qsizetype sent = 0;
            while (sent < out->size()) {
                const ssize_t n =
                    ::send(peer, out->constData() + sent, size_t(out->size() - sent), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += n;
            }
        }
        ::shutdown(peer, SHUT_WR);
        while (::read(peer, buffer, sizeof buffer) > 0) {
        }
        ::close(peer);
    }

    const QByteArray &m_frame;
    int m_listener = -1;
    quint16 m_port = 0;
    std::thread m_thread;
};

void BM_HundredMegabyteFrame(benchmark::State &state) {
    // A price event padded out to 100 MB, as one final text frame, unmasked, with a 64-bit
    // length.
    const QByteArray start = R"({"e": "24hrMiniTicker", "s": "BTCUSDT", "c": "1", "pad": ")";
    const quint64 size = 100 * 1024 * 1024;
    QByteArray frame;
    frame.reserve(qsizetype(size) + 10);
    frame += char(0x81);
    frame += char(127);
    for (int shift = 56; shift >= 0; shift -= 8)
        frame += char((size >> shift) & 0xff);
    frame += start;
    frame += QByteArray(qsizetype(size) - start.size() - 2, 'x');
    frame += "\"}";
    for (auto _ : state) {
        BigFramePeer peer(frame);
        WebSocketClient client;
        bool done = false;
        bool priceTaken = false;
        client.setReceiver([&](const WebSocketEvent &event) {
            if (event.kind == WebSocketEvent::Kind::Text) {
                // As a feed takes a frame.
                const std::optional<QJsonValue> message = JsonMap::parseValue(event.text.toUtf8());
                priceTaken = message && message->isObject();
            }
            if (event.kind != WebSocketEvent::Kind::Connected)
                done = true;
        });
        resetPeak();
        const qint64 before = statusKilobytes("VmRSS:");
        StallMeter stall;
        QElapsedTimer timer;
        timer.start();
        client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(peer.port())), 60s);
        while (!done && timer.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        state.counters["stall_ms"] = stall.longestMs();
        state.counters["until_done_ms"] = double(timer.nsecsElapsed()) / 1e6;
        state.counters["peak_MB"] = double(statusKilobytes("VmHWM:") - before) / 1024.0;
        state.counters["price_taken"] = priceTaken ? 1 : 0;
        client.drop();
    }
}
BENCHMARK(BM_HundredMegabyteFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
