#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

// A repeating timer on the main thread whose first tick comes at once (queued), then one every
// interval. Scheduling again replaces the previous schedule; cancel() stops it.
class DispatchTimer final : public QObject {
    Q_OBJECT

public:
    explicit DispatchTimer(std::function<void()> handler, QObject *parent = nullptr);

    void schedule(std::chrono::milliseconds interval);
    void cancel();
    bool isActive() const { return m_timer.isActive(); }
    std::chrono::milliseconds interval() const { return m_interval; }

private:
    void onTimeout();

    std::function<void()> m_handler;
    QTimer m_timer;
    std::chrono::milliseconds m_interval{0};
};
