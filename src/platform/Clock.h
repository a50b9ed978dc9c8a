#pragma once

#include <chrono>

// The time source of the live feeds and the display price. Tests give a clock of their own, so
// a ticker can be put exactly a minute into the past.
class Clock {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    Clock() = default;
    Clock(const Clock &) = delete;
    Clock &operator=(const Clock &) = delete;
    virtual ~Clock() = default;

    virtual TimePoint now() const;

    // The system's wall clock.
    static const Clock *system();
};
