// Hostile and unlucky input, measured on the real classes with a loopback service:
//   - the longest stall of the coin-detail window with hostile descriptions: from the service's
//     answer (JSON parsed, record mapped) to the window laid out, for 6 million "<", 3 million
//     line breaks, 5 MB of ordinary text and a 32 MiB description;
//   - the memory that eight large logos hold once drawn in the list and the detail window
//     (pictures of 5700 x 5700 and of 2000 x 2000);
//   - the market and Coinbase requests sent while another process replaces the synced settings
//     file 50 times a second for 30 seconds (counters; one run).
#include "market/CoinDetail.h"
#include "market/DataCenter.h"
#include "platform/DefaultsStore.h"
#include "platform/KeyValueFile.h"
#include "platform/Memory.h"
#include "platform/desktop/ImageLoader.h"
#include "settings/CloudUserDefaults.h"
#include "settings/SettingsKeys.h"
#include "views/AboutTokenView.h"

#include "BenchmarkMain.h"
#include "DetailStall.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

// Answers GET requests on loopback from a table of paths, counting them.
class LoopbackService final : public QObject {
public:
    LoopbackService() {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        });
    }
    QUrl base() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
    }
    void set(const QByteArray &path, const QByteArray &body) { m_bodies.insert(path, body); }
    int count(const QByteArray &path) const { return m_counts.value(path); }

private:
    void answer(QTcpSocket *socket) {
        QByteArray &pending = m_partial[socket];
        pending += socket->readAll();
        while (true) {
            const qsizetype end = pending.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = pending.left(end);
            pending.remove(0, end + 4);
            QByteArray path = head.split(' ').value(1);
            path = path.left(path.indexOf('?') < 0 ? path.size() : path.indexOf('?'));
            ++m_counts[path];
            const auto body = m_bodies.constFind(path);
            const QByteArray status = body == m_bodies.constEnd() ? "404 Not Found" : "200 OK";
            const QByteArray content = body == m_bodies.constEnd() ? QByteArray() : *body;
            socket->write("HTTP/1.1 " + status + "\r\nContent-Length: " +
                          QByteArray::number(content.size()) + "\r\n\r\n" + content);
        }
    }

    QTcpServer m_server;
    QHash<QByteArray, QByteArray> m_bodies;
    QHash<QByteArray, int> m_counts;
    QHash<QTcpSocket *, QByteArray> m_partial;
};

qint64 residentKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

void runEventsFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

DataCenter::Services quietServices(QNetworkAccessManager *network, const QUrl &url) {
    DataCenter::Services services;
    services.network = network;
    services.marketDataUrl = url;
    services.touchLiveFeed = [] {};
    services.fetchFallbackTickers = [] {};
    services.fetchRates = [](const RatesCompletion &) {};
    services.pollOnTimer = false;
    return services;
}

QString hostileDescription(int kind) {
    switch (kind) {
    case 0:
        return QString(6'000'000, QLatin1Char('<'));
    case 1:
        return QString(3'000'000, QLatin1Char('\n'));
    case 2: {
        QString text;
        for (int i = 0; text.size() < 5'000'000; ++i)
            text += QStringLiteral("Sentence %1 of an ordinary, rather long description. ").arg(i);
        return text;
    }
    default: {
        QString text;
        // Within the 32 MiB body limit once each line break is written as two bytes.
        for (int i = 0; text.size() + i < 32 * 1024 * 1024 - 256; ++i)
            text += QStringLiteral("Line %1 of a huge description.\n").arg(i);
        return text;
    }
    }
}

// The answer arrives, is parsed and mapped, and the window shows it.
void BM_HostileDescription(benchmark::State &state) {
    Published<std::optional<CoinDetail>> detail;
    AboutTokenView view(detail, AboutTokenView::Context{});
    view.resize(800, 300);
    view.show();
    const QByteArray body =
        QJsonDocument(
            QJsonObject{
                {QStringLiteral("id"), QStringLiteral("hostile")},
                {QStringLiteral("name"), QStringLiteral("Hostile")},
                {QStringLiteral("description"),
                 QJsonObject{{QStringLiteral("en"), hostileDescription(int(state.range(0)))}}},
            })
            .toJson(QJsonDocument::Compact);
    // As the data center takes the answer; the view refreshes on the next turn.
    measureDetailStall(state, detail, view, [&] { detail.set(CoinDetail::fromAnswer(body)); });
    state.SetLabel(QStringLiteral("%1 characters shown of %2 bytes")
                       .arg(view.descriptionText().size())
                       .arg(body.size())
                       .toStdString());
}
BENCHMARK(BM_HostileDescription)
    ->ArgName("kind")
    ->DenseRange(0, 3)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

QByteArray pngOfSide(int side) {
    QImage picture(side, side, QImage::Format_ARGB32);
    picture.fill(QColor(200, 120, 40));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

// Eight logos downloaded and drawn at the list's and the detail window's sizes.
void BM_EightLargeLogos(benchmark::State &state) {
    const int side = int(state.range(0));
    LoopbackService service;
    QList<QUrl> urls;
    qsizetype pngBytes = 0;
    {
        const QByteArray png = pngOfSide(side);
        pngBytes = png.size();
        for (int i = 0; i < 8; ++i) {
            const QByteArray path = "/logo/" + QByteArray::number(i) + ".png";
            service.set(path, png);
            urls.append(service.base().resolved(QUrl(QString::fromLatin1(path))));
        }
    }
    Memory::releaseFreeMemory();
    QTemporaryDir cache;
    for (auto _ : state) {
        QNetworkAccessManager network;
        ImageLoader loader(&network, cache.path());
        const qint64 before = residentKilobytes();
        int finished = 0;
        QObject::connect(&loader, &ImageLoader::finished, [&finished] { ++finished; });
        for (const QUrl &url : urls)
            loader.circleImage(url, {28, 28});
        while (finished < urls.size())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        for (const QUrl &url : urls) {
            loader.circleImage(url, {28, 28}, 2.0);
            loader.circleImage(url, {60, 60}, 2.0);
        }
        Memory::releaseFreeMemory();
        state.counters["held_MB"] = double(residentKilobytes() - before) / 1024.0;
        state.counters["png_kB"] = double(pngBytes) / 1024.0;
    }
}
BENCHMARK(BM_EightLargeLogos)
    ->ArgName("side")
    ->Arg(5700)
    ->Arg(2000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Another writer replaces the synced file 50 times a second for 30 s, changing one key and
// writing every other as it is; the poll timer runs at the default 5 seconds.
void BM_OutsideWriterBurst(benchmark::State &state) {
    LoopbackService service;
    service.set("/api/v3/ping", R"({"gecko_says":"(V3) To the Moon!"})");
    service.set("/api/v3/coins/markets", "[]");
    QNetworkAccessManager network;
    DefaultsStore::standard()->clear();
    int coinbase = 0;
    DataCenter::Services services = quietServices(&network, service.base());
    services.pollOnTimer = true;
    services.fetchFallbackTickers = [&coinbase] { ++coinbase; };
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("cloud-settings.json"));
    for (auto _ : state) {
        DataCenter center(services);
        KeyValueFile cloud(path);
        CloudUserDefaults mirror(DefaultsStore::standard(), &cloud);
        mirror.start(QString());
        SettingsKeys::fiatCurrency().setValue(QStringLiteral("USD"));
        runEventsFor(200);
        QJsonObject content = cloud.values();
        const int marketsBefore = service.count("/api/v3/coins/markets");
        const int coinbaseBefore = coinbase;
        int writes = 0;
        QTimer writer;
        QObject::connect(&writer, &QTimer::timeout, [&] {
            content.insert(QStringLiteral("counter"), ++writes);
            QSaveFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(QJsonDocument(content).toJson());
            file.commit();
        });
        writer.start(20);
        runEventsFor(30'000);
        writer.stop();
        state.counters["markets"] = service.count("/api/v3/coins/markets") - marketsBefore;
        state.counters["coinbase"] = coinbase - coinbaseBefore;
        state.counters["outside_writes"] = writes;
    }
}
BENCHMARK(BM_OutsideWriterBurst)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    SettingsKeys::registerAll();
    return runBenchmarks(argc, argv);
}
