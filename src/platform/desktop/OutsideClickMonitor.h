#pragma once

#include "platform/desktop/GlobalMouseMonitor.h"

#include <QObject>
#include <QPointer>

#include <map>

// Global mouse monitors from what the program itself can see of clicks elsewhere. While one of
// its popup windows holds the pointer, every press lands in the program: one outside all of its
// windows (on the panel, the desktop, the root window or another program) is a mouse-down
// elsewhere, with its button. Without a held pointer a click in another program still moves the
// focus there: the program losing its last focused window stands for a mouse-down elsewhere,
// without event details, once the X server confirms that the focus is no longer on a window of
// ours.
class QWindow;

class OutsideClickMonitor final : public QObject, public GlobalMouseMonitor {
    Q_OBJECT

public:
    explicit OutsideClickMonitor(QObject *parent = nullptr);
    ~OutsideClickMonitor() override;

    Handle addGlobalMonitor(quint64 mask, Handler handler) override;
    void removeMonitor(Handle handle) override;
    int installedCount() const override { return int(m_monitors.size()); }

    // Runs the monitors whose mask holds the type (any mouse-down when the type is absent).
    void deliverOutsideClick(const std::optional<MonitoredEvent> &event = std::nullopt);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Monitor {
        quint64 mask = 0;
        Handler handler;
    };
    std::map<Handle, Monitor> m_monitors;
    // The window that last took the focus, while it has not been shown again since.
    QPointer<QWindow> m_focused;
    Handle m_lastHandle = 0;
};
