#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

// One pane of the settings window: what the window lists (identifier, title, toolbar icon) and the
// view it shows. The view is made once, when the pane is made; the window takes it over.
class SettingsPane final {
public:
    SettingsPane(QString identifier, QString title, QIcon icon,
                 const std::function<std::unique_ptr<QWidget>()> &makeView);
    // With one of the program's named images as the icon, drawn in the colour of the text
    // around it.
    SettingsPane(QString identifier, QString title, const QString &iconName,
                 const std::function<std::unique_ptr<QWidget>()> &makeView);

    const QString &identifier() const { return m_identifier; }
    const QString &title() const { return m_title; }
    const QIcon &icon() const { return m_icon; }
    // The icon in one colour at the given size; a pane made with an icon of its own keeps it.
    QIcon icon(const QColor &color, const QSize &size) const;
    // The view while the pane still owns it; null once a window has taken it.
    QWidget *view() const { return m_view.get(); }
    std::unique_ptr<QWidget> takeView() { return std::move(m_view); }

private:
    QString m_identifier;
    QString m_title;
    QIcon m_icon;
    QString m_iconName;
    std::unique_ptr<QWidget> m_view;
};
