#pragma once

#include "platform/Published.h"

#include <QObject>

#include <functional>
#include <vector>

// Turns change signals into one refresh per turn of the event loop, run after the change is
// stored. Publishers signal at different moments: a published property of the data center
// signals before its new value is stored, the settings object after its write. A view never reads
// inside such a signal: it watches the signal here and reads in refresh(), when every change of
// the turn is in place. A list model copies the value it is handed there.
class RefreshCoalescer final : public QObject {
    Q_OBJECT

public:
    explicit RefreshCoalescer(std::function<void()> refresh, QObject *parent = nullptr);

    // Asks for one refresh() in a later turn of the event loop; more asks before it runs add
    // nothing. Nothing runs once this object is gone.
    void schedule();

    // Schedules on every emission of the sender's signal, whatever its arguments, for as long
    // as both objects live.
    template<typename Sender, typename Signal>
    void watch(const Sender *sender, Signal signal) {
        connect(sender, signal, this, &RefreshCoalescer::schedule);
    }
    // Schedules at once and on every publication of the property, for as long as this object
    // lives: a view that shows one property is not redrawn for the others of its owner.
    template<typename T>
    void watch(const PublishedValue<T> &property) {
        m_subscriptions.push_back(property.subscribe([this](const T &) { schedule(); }));
    }

private:
    std::function<void()> m_refresh;
    std::vector<Cancellable> m_subscriptions;
    bool m_pending = false;
};
