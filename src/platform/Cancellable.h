/*
 * Holds one cancel function and runs it at most once, through cancel(), which the destructor and
 * move assignment also call; moving hands the function over without running it.
 */
#pragma once

#include <functional>
#include <utility>

// A subscription token: the subscription ends when the token is destroyed, reset or replaced.
class Cancellable final {
public:
    Cancellable() = default;
    explicit Cancellable(std::function<void()> cancel)
        : m_cancel(std::move(cancel)) {}
    Cancellable(Cancellable &&other) noexcept
        : m_cancel(std::exchange(other.m_cancel, {})) {}
    Cancellable &operator=(Cancellable &&other) noexcept {
        if (this != &other) {
            cancel();
            m_cancel = std::exchange(other.m_cancel, {});
        }
        return *this;
    }
    Cancellable(const Cancellable &) = delete;
    Cancellable &operator=(const Cancellable &) = delete;
    ~Cancellable() { cancel(); }

    // Takes the function out before calling it, so a cancel reached again from within it finds
    // nothing to run.
    void cancel() {
        if (auto cancel = std::exchange(m_cancel, {}))
            cancel();
    }
    bool isActive() const { return bool(m_cancel); }

private:
    std::function<void()> m_cancel;
};
