#pragma once

#include "settings_panes/PreferencesStyle.h"
#include "settings_panes/SettingsPane.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QAbstractButton;
class QAction;
class QActionGroup;
class QButtonGroup;
class QStackedLayout;
class QToolBar;
class QVariantAnimation;

// The settings window: lists its panes as toolbar items or as one segmented row of buttons and
// shows one pane at a time, switching with a short height animation. Closing only hides it; the
// panes and the pane chosen last stay for the next showing.
class SettingsWindowController final : public QWidget {
    Q_OBJECT

public:
    SettingsWindowController(std::vector<SettingsPane> panes, PreferencesStyle style,
                             bool animated = true, bool hideToolbarForSinglePane = true,
                             QWidget *parent = nullptr);
    ~SettingsWindowController() override;

    // Shows the window on the named pane, or with none on the first pane the first time and on
    // the pane chosen last afterwards; brings it to the front with the focus.
    void showWindow(const std::optional<QString> &pane = std::nullopt);
    // Switches to a pane; unknown identifiers are ignored.
    void select(const QString &identifier);
    // Switches to the next pane (or the previous one), round the end of the list.
    void selectNext(int step);

    PreferencesStyle style() const { return m_style; }
    // The identifier of the pane shown, empty before the first showing.
    const QString &selectedPane() const { return m_selected; }
    QStringList paneIdentifiers() const;
    // The pane's view, owned by the window.
    QWidget *paneView(const QString &identifier) const;
    // The toolbar (toolbar items) or the row of buttons (segmented control); null for the other.
    QToolBar *toolBar() const { return m_toolBar; }
    QWidget *segmentedControl() const { return m_segmented; }
    // The control that selects a pane: the toolbar item's button or the segment.
    QAbstractButton *paneButton(const QString &identifier) const;

Q_SIGNALS:
    void paneSelected(const QString &identifier);

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry {
        QString identifier;
        QString title;
        QWidget *view = nullptr;
        QAbstractButton *button = nullptr;
        QAction *action = nullptr;
    };

    int indexOf(const QString &identifier) const;
    // Fits the window to the shown pane's height when the pane's content asks for another.
    void refit();
    // The toolbar items' icons in the palette's text colour.
    void makeIcons();
    void resizeTo(int height);

    PreferencesStyle m_style;
    bool m_animated;
    std::vector<Entry> m_entries;
    // What the window lists of each pane (its icon); the views are the stack's.
    std::vector<SettingsPane> m_panes;
    QToolBar *m_toolBar = nullptr;
    QWidget *m_segmented = nullptr;
    QButtonGroup *m_segments = nullptr;
    QActionGroup *m_actions = nullptr;
    QWidget *m_holder;
    QStackedLayout *m_stack;
    QVariantAnimation *m_animation;
    QString m_selected;
    // The height the window is fitting the shown pane to.
    int m_targetHeight = -1;
};
