#include "platform/Clock.h"

Clock::TimePoint Clock::now() const {
    return std::chrono::steady_clock::now();
}

const Clock *Clock::system() {
    static const Clock clock;
    return &clock;
}
