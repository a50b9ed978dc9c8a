#pragma once

#include "platform/desktop/GlobalMouseMonitor.h"

#include <QObject>

#include <map>

class QWindow;

// Global mouse monitors on a desktop that does not show other programs' clicks: a click in another
// program moves the activation there, so the program losing its last active window stands for a
// mouse-down elsewhere. Monitors whose mask holds a mouse-down bit get it, without event details.
class ActivationMouseMonitor final : public QObject, public GlobalMouseMonitor {
    Q_OBJECT

public:
    explicit ActivationMouseMonitor(QObject *parent = nullptr);
    ~ActivationMouseMonitor() override;

    Handle addGlobalMonitor(quint64 mask, Handler handler) override;
    void removeMonitor(Handle handle) override;
    int installedCount() const override { return int(m_monitors.size()); }

    // Runs the monitors as for a mouse-down in another program.
    void deliverOutsideClick();

private:
    void onFocusWindowChanged(QWindow *focus);

    struct Monitor {
        quint64 mask = 0;
        Handler handler;
    };
    std::map<Handle, Monitor> m_monitors;
    Handle m_lastHandle = 0;
    bool m_hadFocus = false;
};
