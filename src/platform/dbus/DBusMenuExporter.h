/*
 * Declares the menu object that the D-Bus adaptor calls into. It holds the read-only properties
 * the protocol asks for, the panel's methods, the protocol's two signals, and triggered(), which a
 * click on the entry emits. The only item ids are 0 for the root and entryId, and isKnown enforces
 * that rule for every method that takes an id.
 */
#pragma once

#include "platform/dbus/DBusTypes.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// A one-entry com.canonical.dbusmenu menu for the status item: panels that show a menu for an
// item need one, and some hide items without it. Its entry emits triggered().
class DBusMenuExporter final : public QObject {
    Q_OBJECT
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    static constexpr int entryId = 1;

    explicit DBusMenuExporter(QString entryLabel, QObject *parent = nullptr);
    ~DBusMenuExporter() override;

    bool exportOn(QDBusConnection connection, const QString &path);
    void unexport();

    // Version 3 of the dbusmenu protocol. Text runs left to right, and the menu always reports the
    // normal status.
    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

    // Called by the panel.
    uint GetLayout(int parentId, int recursionDepth, const QStringList &propertyNames,
                   DBusMenuLayoutItem &layout);
    DBusMenuItemList GetGroupProperties(const QList<int> &ids, const QStringList &propertyNames);
    QDBusVariant GetProperty(int id, const QString &name);
    void Event(int id, const QString &eventId, const QDBusVariant &data, uint timestamp);
    QList<int> EventGroup(const DBusMenuEventList &events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int> &ids, QList<int> &idErrors);

Q_SIGNALS:
    // The exporter's own methods never emit these, and the layout they report stays fixed.
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

    void triggered();

private:
    QVariantMap propertiesOf(int id, const QStringList &names) const;
    static bool isKnown(int id) { return id == 0 || id == entryId; }

    QString m_label;
    QDBusConnection m_connection;
    // Empty while the object is not exported; exportOn and unexport check it to decide whether
    // there is anything to do.
    QString m_path;
};
