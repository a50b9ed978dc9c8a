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
// Checks run at start and whenever the system reports a change of reachability; where no
// reachability backend loads, they run every 30 seconds instead, so an offline start recovers.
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

    void startNotifier();
    // Runs a check now.
    void checkConnectivity();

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
    void report(const Outcome &outcome);
    static int currentMedium();

    QPointer<QNetworkAccessManager> m_network;
    QUrl m_probeUrl;
    QString m_expected;
    std::function<void()> m_onConnected;
    std::function<void()> m_onDisconnected;
    std::chrono::milliseconds m_probeTimeout{5000};
    QTimer m_fallbackTimer;
    QPointer<QNetworkReply> m_pending;
    quint64 m_sequence = 0;
    bool m_running = false;
    std::optional<Outcome> m_lastOutcome;
    QMetaObject::Connection m_reachabilityConnection;
};
