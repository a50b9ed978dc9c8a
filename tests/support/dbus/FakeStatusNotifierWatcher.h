#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>

// A StatusNotifierWatcher on its own connection to the session bus: records the items that
// register, reports each with the unique name it called from, and answers as a watcher with a host
// does.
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
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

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
    bool m_started = false;
};
