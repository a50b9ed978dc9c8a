#pragma once

#include <chrono>

// The time source of the live feeds, the display price and the waits between requests. It
// measures ages only, so it is monotonic: setting the wall clock back must not keep a stale
// ticker fresh. It also counts the time the machine spends suspended, so a price from before a
// sleep is as old after the wake as the sleep was long. Tests give a clock of their own, so a
// ticker can be put exactly a minute into the past.
class Clock {
public:
    // The system's monotonic clock that keeps counting while the machine sleeps (Linux's
    // CLOCK_BOOTTIME); steady_clock stops then.
    struct BootClock {
        using duration = std::chrono::nanoseconds;
        using rep = duration::rep;
        using period = duration::period;
        using time_point = std::chrono::time_point<BootClock>;
        static constexpr bool is_steady = true;
        static time_point now() noexcept;
    };
    using TimePoint = BootClock::time_point;

    Clock() = default;
    Clock(const Clock &) = delete;
    Clock &operator=(const Clock &) = delete;
    virtual ~Clock() = default;

    virtual TimePoint now() const;

    // The system's boot-time clock.
    static const Clock *system();
};
