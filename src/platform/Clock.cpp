/*
 * Reads the boot-time clock through clock_gettime and hands out one shared instance as the system
 * clock.
 */
#include "platform/Clock.h"

#include <ctime>

Clock::BootClock::time_point Clock::BootClock::now() noexcept {
    timespec time{};
    clock_gettime(CLOCK_BOOTTIME, &time);
    return time_point(std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec));
}

Clock::TimePoint Clock::now() const {
    return BootClock::now();
}

const Clock *Clock::system() {
    static const Clock clock;
    return &clock;
}
