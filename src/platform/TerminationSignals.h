#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a call on the main thread's event loop, so that a
// terminated program leaves its event loop, unwinds and ends with exit code 0. The signal handler
// only writes a byte to a socket pair; the handler runs from the event loop. One at a time.
class TerminationSignals final : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(std::function<void()> handler, QObject *parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals &) = delete;
    TerminationSignals &operator=(const TerminationSignals &) = delete;

private:
    void onReadable();

    std::function<void()> m_handler;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
