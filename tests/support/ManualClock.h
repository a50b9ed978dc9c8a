#pragma once

#include "platform/Clock.h"

// A clock that stands still until a test moves it.
class ManualClock final : public Clock {
public:
    explicit ManualClock(TimePoint start = TimePoint(std::chrono::seconds(1700000000)))
        : m_now(start) {}

    TimePoint now() const override { return m_now; }
    template<typename Duration>
    void advance(Duration by) {
        m_now += std::chrono::duration_cast<TimePoint::duration>(by);
    }

private:
    TimePoint m_now;
};
