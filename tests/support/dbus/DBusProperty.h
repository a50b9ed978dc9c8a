#pragma once

#include <QDBusConnection>
#include <QString>
#include <QVariant>

// Reads a property of an object on the bus without blocking the event loop, so that objects of
// this same process can answer. Invalid when there is no answer within the time-out.
QVariant readDBusProperty(const QDBusConnection &connection, const QString &service,
                          const QString &path, const QString &interface, const QString &name,
                          int timeoutMs = 5000);

// Where a panel looks for this process's status item.
inline const QString statusItemPath = QStringLiteral("/StatusNotifierItem");
inline const QString statusItemInterface = QStringLiteral("org.kde.StatusNotifierItem");

// Reads a property of this process's status item as a panel does.
QVariant readStatusItemProperty(const QDBusConnection &connection, const QString &name);
