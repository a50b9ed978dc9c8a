#include "platform/ConnectivityMonitor.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <utility>

#include <dlfcn.h>

namespace {

// Whether GIO is in the process already (a desktop's platform theme brings it).
bool gioLoaded() {
    void *gio = dlopen("libgio-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (gio)
        dlclose(gio);
    return gio != nullptr;
}

// Whether NetworkManager runs: it keeps its state in this folder while it does.
bool networkManagerRuns() {
    return QFileInfo::exists(QStringLiteral("/run/NetworkManager"));
}

// The reachability backend: the one loaded in the process, else one loaded here once, where
// worth it; null where none is. Loading any backend loads every backend plugin, the GLib one with
// GIO and its libraries: worth it where NetworkManager runs (the default backend) or GIO is loaded
// anyway. Elsewhere the fallback timer re-checks.
QNetworkInformation *reachabilityBackend() {
    static bool tried = false;
    if (!QNetworkInformation::instance() && !std::exchange(tried, true) &&
        (networkManagerRuns() || gioLoaded())) {
        // The default backend needs NetworkManager; any backend that reports reachability serves.
        if (!QNetworkInformation::loadDefaultBackend())
            QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    }
    QNetworkInformation *info = QNetworkInformation::instance();
    return info && info->supports(QNetworkInformation::Feature::Reachability) ? info : nullptr;
}

} // namespace

ConnectivityMonitor::ConnectivityMonitor(QNetworkAccessManager *network, QUrl probeUrl,
                                         QString expectedText, QObject *parent)
    : QObject(parent)
    , m_network(network)
    , m_probeUrl(std::move(probeUrl))
    , m_expected(std::move(expectedText)) {
    m_fallbackTimer.setInterval(std::chrono::seconds(30));
    connect(&m_fallbackTimer, &QTimer::timeout, this, &ConnectivityMonitor::checkConnectivity);
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &ConnectivityMonitor::checkConnectivity);
}

ConnectivityMonitor::~ConnectivityMonitor() {
    if (m_pending)
        dropProbe(m_pending);
}

void ConnectivityMonitor::dropProbe(QNetworkReply *reply) {
    // Deleted, not aborted: a probe whose failure is already on its way from Qt's network thread
    // would be failed twice, which Qt reports as an internal problem. Deleting it cancels the
    // transfer and discards what it has not delivered yet.
    reply->disconnect(this);
    reply->deleteLater();
}

void ConnectivityMonitor::setFallbackInterval(std::chrono::milliseconds interval) {
    m_fallbackTimer.setInterval(interval);
}

void ConnectivityMonitor::setRetryIntervals(std::chrono::milliseconds first,
                                            std::chrono::milliseconds longest) {
    m_firstRetry = first;
    m_longestRetry = std::max(first, longest);
    m_nextRetry = first;
}

void ConnectivityMonitor::startNotifier() {
    if (m_running)
        return;
    m_running = true;
    if (QNetworkInformation *info = reachabilityBackend()) {
        m_reachabilityConnection =
            connect(info, &QNetworkInformation::reachabilityChanged, this,
                    &ConnectivityMonitor::checkConnectivity, Qt::QueuedConnection);
        // A new kind of interface (cable to wireless) is a new outcome even while online.
        m_mediumConnection = connect(info, &QNetworkInformation::transportMediumChanged, this,
                                     &ConnectivityMonitor::checkConnectivity, Qt::QueuedConnection);
    } else {
        m_fallbackTimer.start();
    }
    checkConnectivity();
}

void ConnectivityMonitor::checkConnectivity() {
    if (!m_network)
        return;
    const quint64 sequence = ++m_sequence;
    // A newer check supersedes the one under way.
    if (m_pending)
        dropProbe(std::exchange(m_pending, nullptr));
    QNetworkRequest request(m_probeUrl);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(int(m_probeTimeout.count()));
    QNetworkReply *reply = m_network->get(request);
    m_pending = reply;
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, sequence] { onProbeFinished(reply, sequence); });
}

void ConnectivityMonitor::onProbeFinished(QNetworkReply *reply, quint64 sequence) {
    reply->deleteLater();
    if (m_pending == reply)
        m_pending = nullptr;
    if (sequence != m_sequence)
        return;
    Outcome outcome;
    if (reply->error() == QNetworkReply::NoError) {
        // Probe answers are tiny; cap what is read.
        const QString body = QString::fromUtf8(reply->read(qint64(64) * 1024));
        outcome.connected = body.contains(m_expected);
    }
    outcome.medium = currentMedium();
    scheduleRetry(outcome.connected);
    report(outcome);
}

void ConnectivityMonitor::scheduleRetry(bool connected) {
    if (connected || !m_running) {
        // A connected program re-checks only when the system reports a change.
        m_retryTimer.stop();
        m_nextRetry = m_firstRetry;
        return;
    }
    m_retryTimer.start(m_nextRetry);
    m_nextRetry = std::min(m_nextRetry * 2, m_longestRetry);
}

void ConnectivityMonitor::report(const Outcome &outcome) {
    if (m_lastOutcome && *m_lastOutcome == outcome)
        return;
    m_lastOutcome = outcome;
    if (outcome.connected) {
        if (m_onConnected)
            m_onConnected();
        Q_EMIT connected();
    } else {
        if (m_onDisconnected)
            m_onDisconnected();
        Q_EMIT disconnected();
    }
}

int ConnectivityMonitor::currentMedium() {
    if (QNetworkInformation *info = QNetworkInformation::instance())
        return int(info->transportMedium());
    return 0;
}
