/*
 * Publishes the status item as a D-Bus object. The adaptor made in the constructor exposes this
 * object's properties, signals and slots; exportOn registers the object at objectPath under a
 * per-process bus name, and unexport (also run by the destructor) withdraws both. Setters store
 * state and emit the matching New* signal so panels re-read the properties. pixmapsFor turns a
 * QIcon into the ARGB images the protocol carries, and panel calls on the slots are relayed as Qt
 * signals with the click position.
 */
#include "platform/dbus/StatusNotifierItem.h"

#include "statusnotifieritemadaptor.h"

#include <QCoreApplication>
#include <QImage>
#include <QtEndian>

#include <utility>

StatusNotifierItem::StatusNotifierItem(QString id, QString title, QObject *parent)
    : QObject(parent)
    , m_id(std::move(id))
    , m_title(std::move(title))
    , m_connection(QStringLiteral("<none>")) {
    DBusTypes::registerAll();
    // The adaptor becomes a child of this object; exportOn's ExportAdaptors flag is what puts it
    // on the bus.
    new StatusNotifierItemAdaptor(this);
}

StatusNotifierItem::~StatusNotifierItem() {
    unexport();
}

// For example, process id 4242 gives org.kde.StatusNotifierItem-4242-1; the fixed "-1" allows one
// item per process.
QString StatusNotifierItem::serviceNameForThisProcess() {
    return QStringLiteral("org.kde.StatusNotifierItem-%1-1")
        .arg(QCoreApplication::applicationPid());
}

bool StatusNotifierItem::exportOn(QDBusConnection connection) {
    // A second call returns true without registering again, even when given a different
    // connection.
    if (m_exported)
        return true;
    if (!connection.isConnected())
        return false;
    if (!connection.registerObject(objectPath, this, QDBusConnection::ExportAdaptors))
        return false;
    const QString name = serviceNameForThisProcess();
    // When the name is refused, the object registered just before is withdrawn, so nothing stays
    // half exported.
    if (!connection.registerService(name)) {
        connection.unregisterObject(objectPath);
        return false;
    }
    // The connection and name are kept only on success; unexport needs both to undo the
    // registration.
    m_connection = connection;
    m_serviceName = name;
    m_exported = true;
    return true;
}

void StatusNotifierItem::unexport() {
    if (!m_exported)
        return;
    m_connection.unregisterService(m_serviceName);
    m_connection.unregisterObject(objectPath);
    m_exported = false;
}

void StatusNotifierItem::setIcon(const QString &name, const QIcon &icon, const QString &themePath) {
    m_iconName = name;
    m_iconThemePath = themePath;
    m_pixmaps = pixmapsFor(icon);
    Q_EMIT NewIcon();
}

void StatusNotifierItem::setLabel(const QString &label) {
    m_label = label;
    Q_EMIT XAyatanaNewLabel(m_label, labelGuide());
    Q_EMIT NewTitle();
}

void StatusNotifierItem::setToolTipTitle(const QString &title) {
    m_toolTipTitle = title;
    Q_EMIT NewToolTip();
}

void StatusNotifierItem::setAccessibleDescription(const QString &description) {
    if (description == m_accessibleDescription)
        return;
    m_accessibleDescription = description;
    Q_EMIT NewTitle();
}

SniToolTip StatusNotifierItem::toolTip() const {
    SniToolTip tip;
    // Without a tool-tip title, the program title is the tip's title and the text is empty. With
    // one, for example "1.23", the tip reads title "1.23" and text m_title.
    tip.title = m_toolTipTitle.isEmpty() ? m_title : m_toolTipTitle;
    tip.description = m_toolTipTitle.isEmpty() ? QString() : m_title;
    return tip;
}

SniIconPixmapList StatusNotifierItem::pixmapsFor(const QIcon &icon) {
    SniIconPixmapList list;
    if (icon.isNull())
        return list;
    // One image per common panel size; a size the icon cannot render gives a null image and is
    // skipped.
    for (const int size : {16, 22, 24, 32, 48}) {
        const QImage image =
            icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
        if (image.isNull())
            continue;
        SniIconPixmap pixmap;
        pixmap.width = image.width();
        pixmap.height = image.height();
        // Four bytes per pixel, so a 22x22 image takes 1936 bytes.
        pixmap.bytes.resize(qsizetype(image.width()) * image.height() * 4);
        auto *out = reinterpret_cast<quint32 *>(pixmap.bytes.data());
        for (int y = 0; y < image.height(); ++y) {
            const auto *line = reinterpret_cast<const quint32 *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                *out++ = qToBigEndian(line[x]);
        }
        list.append(pixmap);
    }
    return list;
}

void StatusNotifierItem::ContextMenu(int x, int y) {
    // Panels that do not draw the exported menu themselves ask the item to show it.
    Q_EMIT contextMenuRequested(QPoint(x, y));
}

void StatusNotifierItem::Activate(int x, int y) {
    Q_EMIT activateRequested(QPoint(x, y));
}

void StatusNotifierItem::SecondaryActivate(int x, int y) {
    Q_EMIT secondaryActivateRequested(QPoint(x, y));
}

// Scrolling on the item is accepted and ignored.
void StatusNotifierItem::Scroll(int, const QString &) {}

void StatusNotifierItem::XAyatanaSecondaryActivate(uint) {
    // The Ayatana form of the middle click carries no position.
    Q_EMIT secondaryActivateRequested(QPoint());
}

void StatusNotifierItem::ProvideXdgActivationToken(const QString &token) {
    m_activationToken = token;
    // The toolkit hands this variable's token to the compositor when a window asks to be
    // activated next; without it a Wayland compositor may refuse to raise the popup.
    qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
}
