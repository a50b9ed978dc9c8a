#pragma once

#include <QObject>

#include <functional>

// Stand-in until the composition root lands: one refresh per turn of the event loop.
class RefreshCoalescer final : public QObject {
    Q_OBJECT

public:
    explicit RefreshCoalescer(std::function<void()> refresh, QObject *parent = nullptr)
        : QObject(parent)
        , m_refresh(std::move(refresh)) {}

    void schedule() {
        if (m_pending)
            return;
        m_pending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_pending = false;
                m_refresh();
            },
            Qt::QueuedConnection);
    }

    template<typename Sender, typename Signal>
    void watch(const Sender *sender, Signal signal) {
        connect(sender, signal, this, [this] { schedule(); });
    }

private:
    std::function<void()> m_refresh;
    bool m_pending = false;
};
