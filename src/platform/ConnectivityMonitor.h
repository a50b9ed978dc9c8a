#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

#include <QNetworkAccessManager>
class QNetworkReply;

// Probes one address for an expected text and reports connected or disconnected, on the main
// thread, only when the outcome differs from the previous check (the first check always reports).
// Checks run at start and whenever the system reports a change of reachability or of the kind of
// interface; where no reachability backend loads, they run every 30 seconds instead. While the
// last outcome is unreachable they also run after the first re-check interval, then after twice
// as long each time up to the longest, so an outage of the service itself (network up) recovers.
class ConnectivityMonitor final : public QObject {
    Q_OBJECT

public:
    ConnectivityMonitor(QNetworkAccessManager *network, QUrl probeUrl, QString expectedText,
                        QObject *parent = nullptr);
    ~ConnectivityMonitor() override;

    void setConnectedHandler(std::function<void()> handler) { m_onConnected = std::move(handler); }
    void setDisconnectedHandler(std::function<void()> handler) {
        m_onDisconnected = std::move(handler);
    }

    // The probe's time-out (5 s) and the fallback re-check interval (30 s), for tests.
    void setProbeTimeout(std::chrono::milliseconds timeout) { m_probeTimeout = timeout; }
    void setFallbackInterval(std::chrono::milliseconds interval);
    // The first and the longest re-check interval while unreachable (30 s and 5 min unless set).
    void setRetryIntervals(std::chrono::milliseconds first, std::chrono::milliseconds longest);
    // When the next re-check runs after the current one, while unreachable.
    std::chrono::milliseconds nextRetryInterval() const { return m_nextRetry; }
    bool isRetryScheduled() const { return m_retryTimer.isActive(); }

    void startNotifier();
    // Runs a check now.
    void checkConnectivity();
    // How many checks have started.
    quint64 checkCount() const { return m_sequence; }

    bool hasReported() const { return m_lastOutcome.has_value(); }
    bool isConnected() const { return m_lastOutcome && m_lastOutcome->connected; }

Q_SIGNALS:
    void connected();
    void disconnected();

private:
    struct Outcome {
        bool connected = false;
        int medium = 0; // the kind of interface, as the reachability backend names it
        bool operator==(const Outcome &) const = default;
    };

    void onProbeFinished(QNetworkReply *reply, quint64 sequence);
    void dropProbe(QNetworkReply *reply);
    void report(const Outcome &outcome);
    void scheduleRetry(bool connected);
    static int currentMedium();

    QPointer<QNetworkAccessManager> m_network;
    QUrl m_probeUrl;
    QString m_expected;
    std::function<void()> m_onConnected;
    std::function<void()> m_onDisconnected;
    std::chrono::milliseconds m_probeTimeout{5000};
    QTimer m_fallbackTimer;
    QTimer m_retryTimer;
    std::chrono::milliseconds m_firstRetry{std::chrono::seconds(30)};
    std::chrono::milliseconds m_longestRetry{std::chrono::minutes(5)};
    std::chrono::milliseconds m_nextRetry{m_firstRetry};
    QPointer<QNetworkReply> m_pending;
    quint64 m_sequence = 0;
    bool m_running = false;
    std::optional<Outcome> m_lastOutcome;
    QMetaObject::Connection m_reachabilityConnection;
    QMetaObject::Connection m_mediumConnection;
};
