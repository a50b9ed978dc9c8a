/*
 * Marshals the structures of the status item and its menu to and from QtDBus arguments, each as
 * one D-Bus structure whose members follow the struct's fields in order. It also registers them
 * once, so QtDBus can carry them in calls, properties and variants. Each writer and reader pair
 * must stream the same members in the same order, because the registered signature is taken from
 * what the writer produces.
 */
#include "platform/dbus/DBusTypes.h"

#include <QDBusMetaType>

QDBusArgument &operator<<(QDBusArgument &arg, const SniIconPixmap &pixmap) {
    arg.beginStructure();
    // Written as (iiay): two ints, then the pixel bytes as a byte array.
    arg << pixmap.width << pixmap.height << pixmap.bytes;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, SniIconPixmap &pixmap) {
    arg.beginStructure();
    arg >> pixmap.width >> pixmap.height >> pixmap.bytes;
    arg.endStructure();
    return arg;
}

QDBusArgument &operator<<(QDBusArgument &arg, const SniToolTip &toolTip) {
    arg.beginStructure();
    // Written as (sa(iiay)ss), with the image list going through the pixmap's own operator.
    arg << toolTip.iconName << toolTip.iconPixmaps << toolTip.title << toolTip.description;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, SniToolTip &toolTip) {
    arg.beginStructure();
    arg >> toolTip.iconName >> toolTip.iconPixmaps >> toolTip.title >> toolTip.description;
    arg.endStructure();
    return arg;
}

QDBusArgument &operator<<(QDBusArgument &arg, const DBusMenuLayoutItem &item) {
    arg.beginStructure();
    // The node is written as (ia{sv}av), with the id and the property map ahead of the children.
    arg << item.id << item.properties;
    // Children travel as variants holding the same structure.
    arg.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const DBusMenuLayoutItem &child : item.children)
        arg << QDBusVariant(QVariant::fromValue(child));
    arg.endArray();
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, DBusMenuLayoutItem &item) {
    arg.beginStructure();
    arg >> item.id >> item.properties;
    // Cleared first, so a reused item does not keep children from before.
    item.children.clear();
    arg.beginArray();
    while (!arg.atEnd()) {
        QDBusVariant variant;
        arg >> variant;
        const QVariant value = variant.variant();
        // A child read from a message arrives still packed as a QDBusArgument, while one built
        // inside the process holds the struct itself. Anything else is skipped.
        if (value.canConvert<QDBusArgument>()) {
            DBusMenuLayoutItem child;
            value.value<QDBusArgument>() >> child;
            item.children.append(child);
        } else if (value.canConvert<DBusMenuLayoutItem>()) {
            item.children.append(value.value<DBusMenuLayoutItem>());
        }
    }
    arg.endArray();
    arg.endStructure();
    return arg;
}

QDBusArgument &operator<<(QDBusArgument &arg, const DBusMenuItem &item) {
    arg.beginStructure();
    // Written as (ia{sv}): the id and its property map.
    arg << item.id << item.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, DBusMenuItem &item) {
    arg.beginStructure();
    arg >> item.id >> item.properties;
    arg.endStructure();
    return arg;
}

QDBusArgument &operator<<(QDBusArgument &arg, const DBusMenuItemKeys &keys) {
    arg.beginStructure();
    // Written as (ias): the id and the names of its removed properties.
    arg << keys.id << keys.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, DBusMenuItemKeys &keys) {
    arg.beginStructure();
    arg >> keys.id >> keys.properties;
    arg.endStructure();
    return arg;
}

QDBusArgument &operator<<(QDBusArgument &arg, const DBusMenuEvent &event) {
    arg.beginStructure();
    // Written as (isvu), in the order the events of an EventGroup call carry them.
    arg << event.id << event.eventId << event.data << event.timestamp;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, DBusMenuEvent &event) {
    arg.beginStructure();
    arg >> event.id >> event.eventId >> event.data >> event.timestamp;
    arg.endStructure();
    return arg;
}

namespace DBusTypes {

void registerAll() {
    // A function-local static is initialised only once, even with concurrent callers, so later
    // calls register nothing.
    static const bool registered = [] {
        // Each of these registrations makes the type known to Qt and hooks up its stream operators
        // for D-Bus.
        qDBusRegisterMetaType<SniIconPixmap>();
        qDBusRegisterMetaType<SniIconPixmapList>();
        qDBusRegisterMetaType<SniToolTip>();
        qDBusRegisterMetaType<DBusMenuLayoutItem>();
        qDBusRegisterMetaType<DBusMenuItem>();
        qDBusRegisterMetaType<DBusMenuItemList>();
        qDBusRegisterMetaType<DBusMenuItemKeys>();
        qDBusRegisterMetaType<DBusMenuItemKeysList>();
        qDBusRegisterMetaType<DBusMenuEvent>();
        qDBusRegisterMetaType<DBusMenuEventList>();
        // QtDBus finds an adaptor's slot or property by the type's name as written there: the
        // list aliases must be known by their own names too, or calls to them are refused.
        qRegisterMetaType<SniIconPixmapList>("SniIconPixmapList");
        qRegisterMetaType<DBusMenuItemList>("DBusMenuItemList");
        qRegisterMetaType<DBusMenuItemKeysList>("DBusMenuItemKeysList");
        qRegisterMetaType<DBusMenuEventList>("DBusMenuEventList");
        return true;
    }();
    (void)registered;
}

} // namespace DBusTypes
