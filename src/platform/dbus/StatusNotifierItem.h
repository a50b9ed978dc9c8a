#pragma once

#include "platform/dbus/DBusTypes.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QString>

// The status item as a StatusNotifierItem object on the session bus. Besides the icon and tool
// tip it carries the Ayatana label, which panels that support it show as text beside the icon.
class StatusNotifierItem final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ iconThemePath)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(SniIconPixmapList IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ emptyText)
    Q_PROPERTY(SniIconPixmapList OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ emptyText)
    Q_PROPERTY(SniIconPixmapList AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ emptyText)
    Q_PROPERTY(QString IconAccessibleDesc READ iconAccessibleDesc)
    Q_PROPERTY(QString AttentionAccessibleDesc READ iconAccessibleDesc)
    Q_PROPERTY(SniToolTip ToolTip READ toolTip)
    Q_PROPERTY(QString XAyatanaLabel READ label)
    Q_PROPERTY(QString XAyatanaLabelGuide READ labelGuide)
    Q_PROPERTY(uint XAyatanaOrderingIndex READ orderingIndex)

public:
    static inline const QString objectPath = QStringLiteral("/StatusNotifierItem");
    static inline const QString menuPath = QStringLiteral("/MenuBar");
    static inline const QString interfaceName = QStringLiteral("org.kde.StatusNotifierItem");

    StatusNotifierItem(QString id, QString title, QObject *parent = nullptr);
    ~StatusNotifierItem() override;

    // The well-known name this process's item takes: org.kde.StatusNotifierItem-<pid>-1.
    static QString serviceNameForThisProcess();

    // Puts the object and the name on the bus; false when either is refused.
    bool exportOn(QDBusConnection connection);
    void unexport();
    bool isExported() const { return m_exported; }
    QString serviceName() const { return m_serviceName; }

    // The icon by its theme name and as images; the theme path is where a panel finds the name
    // when no installed theme holds it. An empty icon exports no image.
    void setIcon(const QString &name, const QIcon &icon, const QString &themePath = {});
    // The label and its guide are announced with XAyatanaNewLabel, and with NewTitle: the Ayatana
    // indicator service reads the item's accessible description (the label, which panels such as
    // XFCE's indicator plugin show as its tool tip) again only with the title or the icon.
    void setLabel(const QString &label);
    // The tool tip's title; its text is then the program's name. Some panels show only the
    // title, so the title is what must be read (the prices). Empty: the program's name as title.
    void setToolTipTitle(const QString &title);
    // What a screen reader says for the item in place of its label (a label of signs alone);
    // empty: the label. Announced with NewTitle, as the label is.
    void setAccessibleDescription(const QString &description);

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return m_id; }
    QString title() const { return m_title; }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString iconThemePath() const { return m_iconThemePath; }
    QDBusObjectPath menu() const { return QDBusObjectPath(menuPath); }
    bool itemIsMenu() const { return false; }
    QString iconName() const { return m_iconName; }
    SniIconPixmapList iconPixmap() const { return m_pixmaps; }
    SniToolTip toolTip() const;
    QString label() const { return m_label; }
    QString labelGuide() const { return m_label; }
    uint orderingIndex() const { return 0; }
    // What a screen reader says for the item: its description, else its text, else the program's
    // name.
    QString iconAccessibleDesc() const {
        if (!m_accessibleDescription.isEmpty())
            return m_accessibleDescription;
        return m_label.isEmpty() ? m_title : m_label;
    }
    // The last activation token a panel handed over; empty when none.
    QString activationToken() const { return m_activationToken; }
    QString emptyText() const { return {}; }
    SniIconPixmapList noPixmaps() const { return {}; }

    static SniIconPixmapList pixmapsFor(const QIcon &icon);

public Q_SLOTS:
    // Called by the panel.
    void ContextMenu(int x, int y);
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void Scroll(int delta, const QString &orientation);
    void XAyatanaSecondaryActivate(uint timestamp);
    void ProvideXdgActivationToken(const QString &token);

Q_SIGNALS:
    // Relayed to the bus.
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString &status);
    void XAyatanaNewLabel(const QString &label, const QString &guide);

    // For the program: a primary or middle click at a screen position (null when the panel
    // gives none), and a request to show the menu there.
    void activateRequested(const QPoint &position);
    void secondaryActivateRequested(const QPoint &position);
    void contextMenuRequested(const QPoint &position);

private:
    QString m_id;
    QString m_title;
    QString m_label;
    QString m_toolTipTitle;
    QString m_accessibleDescription;
    QString m_iconName;
    QString m_iconThemePath;
    QString m_activationToken;
    SniIconPixmapList m_pixmaps;
    QString m_serviceName;
    QDBusConnection m_connection;
    bool m_exported = false;
};
