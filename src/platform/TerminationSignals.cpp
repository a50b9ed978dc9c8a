/*
 * Forwards termination signals to the event loop through a Unix socket pair. The signal handler
 * writes one byte to the first socket, a notifier on the second wakes the loop, and onReadable
 * drains the bytes and calls the handler. The pair and the handled signals are file-level state,
 * so only one instance may exist at a time.
 */
#include "platform/TerminationSignals.h"

#include <QSocketNotifier>

#include <array>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The write end for the signal handler, the read end for the notifier.
std::array<int, 2> sockets{-1, -1};
const std::array<int, 3> handled{SIGTERM, SIGINT, SIGHUP};

void onSignal(int) {
    const char byte = 1;
    // Async-signal-safe; a full socket already holds a pending byte.
    [[maybe_unused]] const ssize_t written = ::write(sockets[0], &byte, 1);
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void()> handler, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler)) {
    Q_ASSERT(sockets[0] == -1);
    // Non-blocking sockets keep the handler's write and the drain loop from ever waiting. On
    // failure nothing is installed, and the signals keep their previous actions.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, sockets.data()) != 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(sockets[1], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &TerminationSignals::onReadable);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : handled)
        ::sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    if (sockets[0] == -1)
        return;
    // Defaults come back before the sockets close, so a late signal no longer reaches onSignal.
    for (const int signal : handled)
        std::signal(signal, SIG_DFL);
    // The notifier goes before its socket does.
    m_notifier.reset();
    ::close(sockets[0]);
    ::close(sockets[1]);
    sockets = {-1, -1};
}

void TerminationSignals::onReadable() {
    char bytes[16];
    // Reads until the pair is empty: two signals that arrive before the loop wakes leave two bytes
    // but cause one handler call.
    while (::read(sockets[1], bytes, sizeof bytes) > 0) {
    }
    if (m_handler)
        m_handler();
}
