#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>

// A StatusNotifierWatcher on its own connection to the session bus: records the items that
// register (the name they give and the unique name they call from) and answers as a watcher with a
// host does.
class FakeStatusNotifierWatcher final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    static inline const QString serviceName = QStringLiteral("org.kde.StatusNotifierWatcher");

    // Each watcher gets a connection of its own, named after the argument.
    explicit FakeStatusNotifierWatcher(const QString &connectionName = QStringLiteral("watcher"),
                                       QObject *parent = nullptr);
    ~FakeStatusNotifierWatcher() override;

    // Takes the watcher's name on the bus; false when it cannot.
    bool start();
    // Gives the name up again.
    void stop();

    QStringList registeredItems() const { return m_items; }
    QStringList senders() const { return m_senders; }
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QDBusConnection connection() const { return m_connection; }

public Q_SLOTS:
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString &service);
    Q_SCRIPTABLE void RegisterStatusNotifierHost(const QString &service);

Q_SIGNALS:
    Q_SCRIPTABLE void StatusNotifierItemRegistered(const QString &service);
    Q_SCRIPTABLE void StatusNotifierItemUnregistered(const QString &service);
    Q_SCRIPTABLE void StatusNotifierHostRegistered();

    void itemRegistered(const QString &service, const QString &sender);

private:
    QDBusConnection m_connection;
    QStringList m_items;
    QStringList m_senders;
    bool m_started = false;
};
