/*
 * Keeps one single-shot precise timer and one pending action per key. Each debounce restarts that
 * key's timer, and the timer's timeout takes the action out and runs it.
 */
#include "platform/Debouncer.h"

#include <QTimer>

#include <utility>

Debouncer::Debouncer(QObject *parent)
    : QObject(parent) {}

Debouncer::~Debouncer() = default;

void Debouncer::debounce(const QString &key, std::chrono::milliseconds delay,
                         std::function<void()> action) {
    auto it = m_workers.find(key);
    if (it == m_workers.end()) {
        Worker worker;
        worker.timer = std::make_unique<QTimer>();
        worker.timer->setSingleShot(true);
        worker.timer->setTimerType(Qt::PreciseTimer);
        // Set only when the key's worker is made, so later calls with another delay keep this one.
        worker.timer->setInterval(delay);
        connect(worker.timer.get(), &QTimer::timeout, this, [this, key] { fire(key); });
        it = m_workers.emplace(key, std::move(worker)).first;
    }
    it->second.action = std::move(action);
    // Restarting an active timer drops its earlier wait, so only the last action of a burst runs.
    it->second.timer->start();
}

bool Debouncer::isPending(const QString &key) const {
    const auto it = m_workers.find(key);
    return it != m_workers.end() && it->second.timer->isActive();
}

void Debouncer::cancel(const QString &key) {
    const auto it = m_workers.find(key);
    if (it == m_workers.end())
        return;
    it->second.timer->stop();
    // The worker stays in the map; only its timer and action are cleared.
    it->second.action = nullptr;
}

void Debouncer::fire(const QString &key) {
    const auto it = m_workers.find(key);
    if (it == m_workers.end())
        return;
    // The action may debounce again under the same key.
    if (const std::function<void()> action = std::exchange(it->second.action, nullptr))
        action();
}
