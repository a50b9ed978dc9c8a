#include "settings_panes/SettingsPane.h"

SettingsPane::SettingsPane(QString identifier, QString title, QIcon icon,
                           const std::function<std::unique_ptr<QWidget>()> &makeView)
    : m_identifier(std::move(identifier))
    , m_title(std::move(title))
    , m_icon(std::move(icon))
    , m_view(makeView()) {}
