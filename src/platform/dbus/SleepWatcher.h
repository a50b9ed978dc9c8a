#pragma once

#include <QDBusConnection>
#include <QObject>

class Login1ManagerProxy;

// Tells when the machine wakes from sleep: logind's PrepareForSleep(false) on the given bus
// (the system bus in the program). Without the bus it stays silent.
class SleepWatcher final : public QObject {
    Q_OBJECT

public:
    explicit SleepWatcher(const QDBusConnection &bus, QObject *parent = nullptr);
    ~SleepWatcher() override;

Q_SIGNALS:
    void wokeUp();

private:
    Login1ManagerProxy *m_proxy = nullptr;
};
