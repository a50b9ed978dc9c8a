#pragma once

#include "platform/Clock.h"

#include <chrono>

// A clock that moves one second a frame, so that the entries a frame stored can be told apart.
class SteppingClock final : public Clock {
public:
    TimePoint now() const override { return m_now; }
    void step() { m_now += std::chrono::seconds(1); }

private:
    TimePoint m_now{std::chrono::seconds(1)};
};
