/*
 * Holds a pane's identifier, title, icon and view. The view is made by calling the factory during
 * construction, and it can be recoloured when the pane came from a named image.
 */
#include "settings_panes/SettingsPane.h"

#include "platform/desktop/NamedImages.h"

SettingsPane::SettingsPane(QString identifier, QString title, QIcon icon,
                           const std::function<std::unique_ptr<QWidget>()> &makeView)
    : m_identifier(std::move(identifier))
    , m_title(std::move(title))
    , m_icon(std::move(icon))
    , m_view(makeView()) {}

SettingsPane::SettingsPane(QString identifier, QString title, const QString &iconName,
                           const std::function<std::unique_ptr<QWidget>()> &makeView)
    : SettingsPane(std::move(identifier), std::move(title),
                   NamedImages::image(iconName).value_or(QIcon()), makeView) {
    // Set after delegating, so only panes made from a named image have a name that icon(color,
    // size) can redraw.
    m_iconName = iconName;
}

QIcon SettingsPane::icon(const QColor &color, const QSize &size) const {
    // An empty name means an explicit icon, which is returned unchanged. Otherwise a failed lookup
    // also falls back to it.
    if (m_iconName.isEmpty())
        return m_icon;
    return NamedImages::image(m_iconName, color, size).value_or(m_icon);
}
