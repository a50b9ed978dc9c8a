/*
 * Collapses any number of asks into one queued call of the stored refresh.
 */
#include "views/RefreshCoalescer.h"

RefreshCoalescer::RefreshCoalescer(std::function<void()> refresh, QObject *parent)
    : QObject(parent)
    , m_refresh(std::move(refresh)) {}

void RefreshCoalescer::schedule() {
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the call, so a schedule() made inside the refresh queues one more
            // run.
            m_pending = false;
            m_refresh();
        },
        Qt::QueuedConnection);
}
