/*
 * Serves a fixed menu over D-Bus: the root (id 0) and one entry (entryId) labelled with the given
 * text. Every query goes through propertiesOf, which builds the full map for an id and filters it
 * by the requested names, and through isKnown, which allows only those two ids. A click on the
 * entry surfaces later as triggered().
 */
#include "platform/dbus/DBusMenuExporter.h"

#include "dbusmenuadaptor.h"

#include <QTimer>

#include <utility>

DBusMenuExporter::DBusMenuExporter(QString entryLabel, QObject *parent)
    : QObject(parent)
    , m_label(std::move(entryLabel))
    , m_connection(QStringLiteral("<none>")) {
    DBusTypes::registerAll();
    // The adaptor becomes a child of this object, which ExportAdaptors then publishes. The types
    // must be registered before any call is marshalled.
    new DBusMenuAdaptor(this);
}

DBusMenuExporter::~DBusMenuExporter() {
    unexport();
}

bool DBusMenuExporter::exportOn(QDBusConnection connection, const QString &path) {
    // When already exported, a second call succeeds without registering again, whatever connection
    // or path it names.
    if (!m_path.isEmpty())
        return true;
    if (!connection.registerObject(path, this, QDBusConnection::ExportAdaptors))
        return false;
    m_connection = connection;
    m_path = path;
    return true;
}

void DBusMenuExporter::unexport() {
    if (m_path.isEmpty())
        return;
    m_connection.unregisterObject(m_path);
    m_path.clear();
}

QVariantMap DBusMenuExporter::propertiesOf(int id, const QStringList &names) const {
    QVariantMap all;
    if (id == 0) {
        all.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else if (id == entryId) {
        all.insert(QStringLiteral("label"), m_label);
        all.insert(QStringLiteral("enabled"), true);
        all.insert(QStringLiteral("visible"), true);
    }
    // An empty name list asks for every property. Otherwise, names the item lacks are left out, so
    // asking the entry for label and icon-name gives only label.
    if (names.isEmpty())
        return all;
    QVariantMap wanted;
    for (const QString &name : names) {
        if (all.contains(name))
            wanted.insert(name, all.value(name));
    }
    return wanted;
}

uint DBusMenuExporter::GetLayout(int parentId, int recursionDepth, const QStringList &propertyNames,
                                 DBusMenuLayoutItem &layout) {
    layout = DBusMenuLayoutItem{};
    layout.id = parentId;
    layout.properties = propertiesOf(parentId, propertyNames);
    // Depth 0 asks for the node alone; any other depth on the root adds the entry, which has no
    // children. The returned revision stays 1.
    if (parentId == 0 && recursionDepth != 0) {
        DBusMenuLayoutItem entry;
        entry.id = entryId;
        entry.properties = propertiesOf(entryId, propertyNames);
        layout.children.append(entry);
    }
    return 1;
}

DBusMenuItemList DBusMenuExporter::GetGroupProperties(const QList<int> &ids,
                                                      const QStringList &propertyNames) {
    const QList<int> wanted = ids.isEmpty() ? QList<int>{0, entryId} : ids;
    DBusMenuItemList items;
    for (const int id : wanted) {
        if (isKnown(id))
            items.append({id, propertiesOf(id, propertyNames)});
    }
    return items;
}

QDBusVariant DBusMenuExporter::GetProperty(int id, const QString &name) {
    return QDBusVariant(propertiesOf(id, {}).value(name));
}

void DBusMenuExporter::Event(int id, const QString &eventId, const QDBusVariant &, uint) {
    if (id == entryId && eventId == QLatin1String("clicked")) {
        // Answer the panel first; the action may open a window.
        QTimer::singleShot(0, this, &DBusMenuExporter::triggered);
    }
}

QList<int> DBusMenuExporter::EventGroup(const DBusMenuEventList &events) {
    QList<int> errors;
    for (const DBusMenuEvent &event : events) {
        if (isKnown(event.id))
            Event(event.id, event.eventId, event.data, event.timestamp);
        else
            errors.append(event.id);
    }
    return errors;
}

bool DBusMenuExporter::AboutToShow(int) {
    return false;
}

// No item needs refreshing, so the list to update stays empty; only unknown ids are reported back.
QList<int> DBusMenuExporter::AboutToShowGroup(const QList<int> &ids, QList<int> &idErrors) {
    idErrors.clear();
    for (const int id : ids) {
        if (!isKnown(id))
            idErrors.append(id);
    }
    return {};
}
