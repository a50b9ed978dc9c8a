#pragma once

#include <QDBusConnection>
#include <QObject>

// logind's manager on its own connection to the (session) bus, as far as the wake observer needs
// it: it owns org.freedesktop.login1 and sends PrepareForSleep.
class FakeLogind final : public QObject {
    Q_OBJECT

public:
    explicit FakeLogind(QObject *parent = nullptr);
    ~FakeLogind() override;

    bool start();
    // Sends PrepareForSleep(start): true before sleeping, false after waking.
    void prepareForSleep(bool start);

private:
    QDBusConnection m_connection;
    bool m_started = false;
};
