#include "platform/Clock.h"

#include <QTest>

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

using namespace std::chrono_literals;

namespace {

constexpr int unsupported = 77;

std::chrono::nanoseconds monotonicNow() {
    timespec time{};
    clock_gettime(CLOCK_MONOTONIC, &time);
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

// Runs `probe` in a child process that sees a machine which has spent `suspended` asleep: a
// time namespace whose boot-time clock is that far ahead of its monotonic clock. Gives the
// probe's exit status, or `unsupported` where the kernel refuses the namespace.
template<typename Probe>
int afterSuspend(std::chrono::seconds suspended, Probe probe) {
    const pid_t child = fork();
    if (child < 0)
        return unsupported;
    if (child == 0) {
        // A time namespace takes effect for the children made after it.
        if (unshare(CLONE_NEWUSER | CLONE_NEWTIME) != 0)
            _exit(unsupported);
        const int offsets = open("/proc/self/timens_offsets", O_WRONLY);
        if (offsets < 0)
            _exit(unsupported);
        char line[64];
        const int length =
            std::snprintf(line, sizeof line, "boottime %lld 0\n", (long long)suspended.count());
        if (write(offsets, line, size_t(length)) != length)
            _exit(unsupported);
        close(offsets);
        const pid_t inside = fork();
        if (inside < 0)
            _exit(unsupported);
        if (inside == 0)
            _exit(probe() ? 0 : 1);
        int status = 0;
        waitpid(inside, &status, 0);
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}

} // namespace

class TestClock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A clock that stops while the machine sleeps kept a price from before a suspend fresh for
    // up to a minute after the wake.
    void countsTheTimeSpentSuspended() {
        const int result = afterSuspend(1h, [] {
            const std::chrono::nanoseconds awake = monotonicNow();
            const std::chrono::nanoseconds counted = Clock::system()->now().time_since_epoch();
            return counted - awake > 59min && counted - awake < 61min;
        });
        if (result == unsupported)
            QSKIP("The kernel gives this process no time namespace to simulate a suspend in");
        QCOMPARE(result, 0);
    }
};

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
