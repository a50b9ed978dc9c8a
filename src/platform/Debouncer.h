#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

class QTimer;

// Runs an action once the calls under one key have paused: each call cancels the action pending
// under its key and schedules the new one on the main thread after the key's delay. A key keeps
// its worker, and the delay it was first given, for the life of the debouncer.
class Debouncer final : public QObject {
    Q_OBJECT

public:
    explicit Debouncer(QObject *parent = nullptr);
    ~Debouncer() override;

    void debounce(const QString &key, std::chrono::milliseconds delay,
                  std::function<void()> action);
    bool isPending(const QString &key) const;
    void cancel(const QString &key);

private:
    struct Worker {
        std::unique_ptr<QTimer> timer;
        std::function<void()> action;
    };

    void fire(const QString &key);

    std::map<QString, Worker> m_workers;
};
