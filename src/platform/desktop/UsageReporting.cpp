/*
 * Writes usage events and crash reports to files in a per-user state directory. trackEvent appends
 * one timestamped line per event, and only after start enabled analytics. installCrashHandler
 * copies the report path and a header into static buffers, then installs onCrash for fatal
 * signals. Inside the handler only open, write, close, sigaction and raise are used. After
 * writing, the handler restores the handler that was installed before and raises the signal again.
 */
#include "platform/desktop/UsageReporting.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// What the crash handler needs, prepared before any crash: no allocation happens in it.
char crashPath[4096];
// Filled once, NUL-terminated, with the program version cut to 64 bytes.
char crashHeader[512];
// Indexed by signal number; holds the action each crash signal had before installation.
struct sigaction previousActions[NSIG];
constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// Loops because write may write only part of the buffer; an error or zero-length write ends the
// attempt silently.
void writeAll(int fd, const char *text, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, text, size);
        if (written <= 0)
            return;
        text += written;
        size -= size_t(written);
    }
}

void onCrash(int signal) {
    // O_TRUNC means each crash replaces the previous report; mode 0600 limits a new file to its
    // owner.
    const int fd = ::open(crashPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        writeAll(fd, crashHeader, std::strlen(crashHeader));
        char line[32] = "signal: ";
        size_t at = std::strlen(line);
        char digits[12];
        size_t count = 0;
        // Digits come out in reverse and are copied back in order. For signal 11 the digits are
        // '1','1', and the line is "signal: 11\n".
        for (int n = signal; n > 0 && count < sizeof digits; n /= 10)
            digits[count++] = char('0' + n % 10);
        while (count > 0)
            line[at++] = digits[--count];
        line[at++] = '\n';
        writeAll(fd, line, at);
        ::close(fd);
    }
    // Hand the signal on to whoever handled it before us (or the default: end the process).
    ::sigaction(signal, &previousActions[signal], nullptr);
    ::raise(signal);
}

} // namespace

LocalUsageReporting::LocalUsageReporting()
    : LocalUsageReporting(defaultDirectory()) {}

LocalUsageReporting::LocalUsageReporting(QString directory)
    : m_directory(std::move(directory)) {}

LocalUsageReporting::~LocalUsageReporting() = default;

QString LocalUsageReporting::defaultDirectory() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is ignored, and the default under the home directory is used
    // instead.
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/Quillmore");
}

QString LocalUsageReporting::usageLogPath() const {
    return m_directory + QStringLiteral("/usage.log");
}

QString LocalUsageReporting::crashReportPath() const {
    return m_directory + QStringLiteral("/crash-report.txt");
}

void LocalUsageReporting::start(const QString &secret, const QList<Service> &services) {
    // The secret only matters to a remote service; this client keeps everything local.
    (void)secret;
    QDir().mkpath(m_directory);
    m_analytics = services.contains(Service::Analytics);
    if (services.contains(Service::Crashes))
        installCrashHandler(crashReportPath());
}

void LocalUsageReporting::trackEvent(const QString &name) {
    if (!m_analytics)
        return;
    QFile log(usageLogPath());
    // If the log cannot be opened, the event is dropped without any error.
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    // One line per event: UTC time in ISO format with milliseconds, a tab, the name.
    const QString line = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) +
                         QLatin1Char('\t') + name + QLatin1Char('\n');
    log.write(line.toUtf8());
}

void LocalUsageReporting::installCrashHandler(const QString &reportPath) {
    // Process-wide: once installed, later calls, even with another path, change nothing.
    static bool installed = false;
    if (installed)
        return;
    const QByteArray path = QFile::encodeName(reportPath);
    // The path must fit together with its terminating NUL.
    if (path.size() >= qsizetype(sizeof crashPath))
        return;
    std::memcpy(crashPath, path.constData(), size_t(path.size()) + 1);
    const QByteArray header = QByteArrayLiteral("Quillmore ") +
                              QCoreApplication::applicationVersion().toUtf8().left(64) +
                              QByteArrayLiteral(" crashed\n");
    std::memcpy(crashHeader, header.constData(), size_t(header.size()) + 1);

    struct sigaction action {};
    action.sa_handler = onCrash;
    sigemptyset(&action.sa_mask);
    // The handler runs at most once per signal; a second fault inside it gets the default action.
    action.sa_flags = SA_RESETHAND;
    for (const int signal : crashSignals)
        ::sigaction(signal, &action, &previousActions[signal]);
    installed = true;
}
