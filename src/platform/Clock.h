#pragma once

#include <chrono>

// The time source of the live feeds and the display price. It measures ages only, so it is
// monotonic: setting the wall clock back must not keep a stale ticker fresh. Tests give a clock
// of their own, so a ticker can be put exactly a minute into the past.
class Clock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    Clock() = default;
    Clock(const Clock &) = delete;
    Clock &operator=(const Clock &) = delete;
    virtual ~Clock() = default;

    virtual TimePoint now() const;

    // The system's monotonic clock.
    static const Clock *system();
};
