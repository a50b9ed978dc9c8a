/*
 * Drives an external probe program, given its command and this process's id, to read the program's
 * accessibility tree, act on it and listen to its events; it also starts the accessibility bus
 * launcher. One-shot reads run the probe to its end and split its output into lines. The listener
 * keeps one probe running and gathers its output lines as they arrive. Waits for answers go
 * through QTest::qWaitFor, so this process keeps answering the probe meanwhile.
 */
#include "AccessibilityReader.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QTest>

#include <algorithm>
#include <initializer_list>

namespace {

// Time allowed for one probe run, and for the listener to report that it is listening.
constexpr int readerTimeoutMs = 60000;

// Runs the reader to its end; a reader that does not end, crashes or exits with a code not in
// `answers` fails the running test, so a reader that could not read is never taken for an
// answer ("nothing there"). The exit code, or -1 on such a failure.
int runReader(const QStringList &arguments, std::initializer_list<int> answers,
              QByteArray *output = nullptr) {
    QProcess reader;
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The probe gets the command first, this process's id second, then the command's own
    // arguments; arguments must not be empty.
    reader.start(
        QStringLiteral(QUILLMORE_ATSPI_PROBE),
        QStringList{arguments.first(), QString::number(QCoreApplication::applicationPid())} +
            arguments.mid(1));
    const QString call = arguments.join(QLatin1Char(' '));
    // Polling the state under qWaitFor, rather than blocking in waitForFinished, keeps this
    // process's events flowing while the probe queries it.
    if (!QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, readerTimeoutMs)) {
        // A probe that never ends is killed and reaped before the test is failed.
        reader.kill();
        reader.waitForFinished();
        QTest::qFail(qPrintable(QStringLiteral("the accessibility reader's \"%1\" gave no answer "
                                               "in %2 s")
                                    .arg(call)
                                    .arg(readerTimeoutMs / 1000)),
                     __FILE__, __LINE__);
        return -1;
    }
    // A crash, or an exit code not listed in answers, fails the test.
    if (reader.exitStatus() != QProcess::NormalExit ||
        std::find(answers.begin(), answers.end(), reader.exitCode()) == answers.end()) {
        QTest::qFail(qPrintable(QStringLiteral("the accessibility reader's \"%1\" failed (exit "
                                               "code %2, %3); its error output is above")
                                    .arg(call)
                                    .arg(reader.exitCode())
                                    .arg(reader.exitStatus() == QProcess::NormalExit
                                             ? QStringLiteral("ended")
                                             : QStringLiteral("crashed"))),
                     __FILE__, __LINE__);
        return -1;
    }
    if (output)
        *output = reader.readAllStandardOutput();
    return reader.exitCode();
}

QStringList runProbe(const QStringList &arguments) {
    QByteArray output;
    // Anything but exit code 0 gives an empty list; a failed run has already failed the test.
    if (runReader(arguments, {0}, &output) != 0)
        return {};
    QStringList lines;
    // Each line is trimmed, and blank ones are dropped, including the empty piece after the final
    // newline.
    for (const QByteArray &line : output.split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (!text.isEmpty())
            lines.append(text);
    }
    return lines;
}

} // namespace

AccessibilityBus::~AccessibilityBus() {
    if (m_launcher.state() != QProcess::NotRunning) {
        m_launcher.terminate();
        m_launcher.waitForFinished();
    }
}

bool AccessibilityBus::start() {
    m_launcher.setProgram(QStringLiteral("/usr/libexec/at-spi-bus-launcher"));
    m_launcher.setArguments({QStringLiteral("--launch-immediately")});
    m_launcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_launcher.start();
    if (!m_launcher.waitForStarted())
        return false;
    // Ready once org.a11y.Bus appears on the session bus, within 20 seconds.
    return QTest::qWaitFor(
        [] {
            return QDBusConnection::sessionBus().interface()->isServiceRegistered(
                QStringLiteral("org.a11y.Bus"));
        },
        20000);
}

namespace AccessibilityReader {

QStringList tree() {
    return runProbe({QStringLiteral("tree")});
}

QStringList find(const QString &role, const QString &name) {
    QStringList arguments{QStringLiteral("find"), role};
    // A null name is left out, so the probe matches the role alone; an empty but non-null name is
    // still passed.
    if (!name.isNull())
        arguments.append(name);
    return runProbe(arguments);
}

QStringList focused() {
    return runProbe({QStringLiteral("focused")});
}

bool act(const QString &role, const QString &name, const QString &action) {
    // 2: no such object with that action; 3: the object refused the action. Both are answers.
    return runReader({QStringLiteral("act"), role, name, action}, {0, 2, 3}) == 0;
}

} // namespace AccessibilityReader

AccessibilityListener::~AccessibilityListener() {
    // A listener still running is killed and waited for.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

bool AccessibilityListener::start() {
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Output is read as it arrives; using the process as context ties the connection to its
    // lifetime.
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
                     [this] { readLines(); });
    m_process.start(
        QStringLiteral(QUILLMORE_ATSPI_PROBE),
        {QStringLiteral("listen"), QString::number(QCoreApplication::applicationPid())});
    if (!m_process.waitForStarted())
        return false;
    // The probe prints "listening" once ready; that line and anything before it are then
    // discarded.
    const bool listening = QTest::qWaitFor(
        [this] { return m_lines.contains(QStringLiteral("listening")); }, readerTimeoutMs);
    m_lines.clear();
    return listening;
}

bool AccessibilityListener::primed(const std::function<void()> &poke,
                                   const std::function<bool(const QString &)> &match,
                                   int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // Each round pokes once and waits up to 200 ms, so the poke repeats at most about five times a
    // second until a match or the deadline.
    while (!deadline.hasExpired()) {
        poke();
        if (waitFor(match, 200)) {
            clear();
            return true;
        }
    }
    return false;
}

QStringList AccessibilityListener::events() {
    readLines();
    return m_lines;
}

void AccessibilityListener::clear() {
    // Pending output is read first, so lines already sent do not reappear after clearing.
    readLines();
    m_lines.clear();
}

bool AccessibilityListener::waitFor(const std::function<bool(const QString &)> &match,
                                    int timeoutMs) {
    return QTest::qWaitFor(
        [&] {
            readLines();
            // Rescans every line gathered since the last clear, not only new ones.
            return std::any_of(m_lines.cbegin(), m_lines.cend(), match);
        },
        timeoutMs);
}

bool AccessibilityListener::waitForContaining(const QString &part, int timeoutMs) {
    return waitFor([&](const QString &line) { return line.contains(part); }, timeoutMs);
}

void AccessibilityListener::readLines() {
    // Output may end mid-line; the unfinished tail stays in m_partial until its newline arrives,
    // and finished lines are decoded as UTF-8.
    m_partial += m_process.readAllStandardOutput();
    qsizetype end = -1;
    while ((end = m_partial.indexOf('\n')) >= 0) {
        m_lines.append(QString::fromUtf8(m_partial.left(end)));
        m_partial.remove(0, end + 1);
    }
}
