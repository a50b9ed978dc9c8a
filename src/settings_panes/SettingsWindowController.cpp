/*
 * Builds a settings window that shows one pane at a time from a list of panes, with a selector
 * that is either a toolbar of checkable actions or a row of checkable push buttons. The
 * constructor moves each pane's view into a stacked layout inside a holder widget and keeps an
 * Entry per pane, in the same order as the panes kept in m_panes. select() drives every switch: it
 * checks the pane's button, moves the focus, changes the stacked page and fits the holder's width
 * and height. The window layout has a fixed size constraint, so the window follows the holder. The
 * height changes through a short animation, and refit() follows later layout changes in the shown
 * pane.
 */
#include "settings_panes/SettingsWindowController.h"

#include "platform/desktop/AccessibleRoles.h"
#include "platform/desktop/CloseKeys.h"
#include "views/FocusFrame.h"

#include <QAbstractButton>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QStackedLayout>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// The width a pane asks for: its size hint within its own limits (a pane may be framed to a fixed
// width whatever its content hints).
int paneWidth(const QWidget *view) {
    // For example, a hint of 500 with a maximum width of 400 gives 400.
    return std::clamp(view->sizeHint().width(), view->minimumWidth(), view->maximumWidth());
}

} // namespace

// The views are taken from the panes inside the loop, and the panes are moved into m_panes only
// after it, so entry i and pane i always describe the same pane.
SettingsWindowController::SettingsWindowController(std::vector<SettingsPane> panes,
                                                   PreferencesStyle style, bool animated,
                                                   bool hideToolbarForSinglePane, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_style(style)
    , m_animated(animated)
    , m_holder(new QWidget(this))
    , m_stack(new QStackedLayout(m_holder))
    , m_animation(new QVariantAnimation(this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // With a fixed size constraint the window takes its layout's size hint, so setting the
    // holder's fixed width or height resizes the window.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    if (m_style == PreferencesStyle::segmentedControl) {
        m_segmented = new QWidget(this);
        auto *row = new QHBoxLayout(m_segmented);
        row->setContentsMargins(12, 12, 12, 4);
        row->setSpacing(0);
        // Together with the stretch added after the loop, this leading stretch centres the
        // segments in the row.
        row->addStretch();
        m_segments = new QButtonGroup(this);
        m_segments->setExclusive(true);
        layout->addWidget(m_segmented);
    } else {
        m_toolBar = new QToolBar(this);
        m_toolBar->setMovable(false);
        m_toolBar->setFloatable(false);
        m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        m_toolBar->setIconSize(QSize(32, 32));
        m_actions = new QActionGroup(this);
        m_actions->setExclusive(true);
        layout->addWidget(m_toolBar);
    }
    layout->addWidget(m_holder);

    int width = 0;
    for (SettingsPane &pane : panes) {
        Entry entry{pane.identifier(), pane.title(), pane.takeView().release(), nullptr, nullptr};
        // The stack owns the view from here on.
        m_stack->addWidget(entry.view);
        // A pane's content may change its height while it is shown (a link appears, the rates
        // arrive): the window follows it.
        entry.view->installEventFilter(this);
        // The widest pane sets the holder's width until the first select() narrows it to the
        // selected pane.
        width = std::max(width, paneWidth(entry.view));
        const QString identifier = entry.identifier;
        if (m_toolBar) {
            QAction *action = m_toolBar->addAction(pane.title());
            entry.action = action;
            action->setCheckable(true);
            m_actions->addAction(action);
            connect(action, &QAction::triggered, this, [this, identifier] { select(identifier); });
            // widgetForAction may give no button, so every later use of entry.button checks it for
            // null.
            entry.button = qobject_cast<QAbstractButton *>(m_toolBar->widgetForAction(action));
            // In the Tab order, as the segments are.
            if (entry.button)
                entry.button->setFocusPolicy(Qt::StrongFocus);
        } else {
            auto *segment = new QPushButton(pane.title(), m_segmented);
            segment->setCheckable(true);
            m_segments->addButton(segment);
            m_segmented->layout()->addWidget(segment);
            connect(segment, &QPushButton::clicked, this,
                    [this, identifier] { select(identifier); });
            entry.button = segment;
        }
        // Read as the tabs they work as, not as check boxes.
        if (entry.button) {
            AccessibleRoles::set(entry.button, QAccessible::PageTab);
            FocusFrame::install(entry.button);
        }
        m_entries.push_back(entry);
    }
    AccessibleRoles::set(this, QAccessible::Window);
    AccessibleRoles::set(m_toolBar ? static_cast<QWidget *>(m_toolBar) : m_segmented,
                         QAccessible::PageTabList);
    m_panes = std::move(panes);
    // This has to run after m_panes is filled, because makeIcons() reads each pane's icon by the
    // entry's index.
    makeIcons();
    if (m_segmented)
        static_cast<QHBoxLayout *>(m_segmented->layout())->addStretch();
    // With zero or one pane the selector row is hidden, but select() and the switching shortcuts
    // still work.
    if (hideToolbarForSinglePane && m_entries.size() <= 1) {
        if (m_toolBar)
            m_toolBar->hide();
        if (m_segmented)
            m_segmented->hide();
    }
    m_holder->setFixedWidth(width);

    // The keys that switch panes, as tabs switch; Escape and Ctrl+W close the window.
    const auto switchOn = [this](const QKeySequence &keys, int step) {
        auto *shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [this, step] { selectNext(step); });
    };
    switchOn(QKeySequence(Qt::ControlModifier | Qt::Key_Tab), 1);
    switchOn(QKeySequence(Qt::ControlModifier | Qt::Key_PageDown), 1);
    switchOn(QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Backtab), -1);
    switchOn(QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Tab), -1);
    switchOn(QKeySequence(Qt::ControlModifier | Qt::Key_PageUp), -1);
    CloseKeys::install(this);

    // valueChanged writes each animated value into the holder's fixed height, and the window
    // follows that height.
    m_animation->setDuration(180);
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_holder->setFixedHeight(value.toInt()); });
}

SettingsWindowController::~SettingsWindowController() = default;

// The icons are drawn in WindowText, so a palette change redraws them in the new colour.
void SettingsWindowController::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        makeIcons();
}

void SettingsWindowController::makeIcons() {
    if (!m_toolBar)
        return;
    // In the text colour, as the popup's header draws its images: readable on a dark palette too.
    const QColor color = palette().color(QPalette::WindowText);
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].action)
            m_entries[i].action->setIcon(m_panes[i].icon(color, m_toolBar->iconSize()));
    }
}

// An unknown pane name is ignored by select(), and the window is shown on whatever pane was
// selected before.
void SettingsWindowController::showWindow(const std::optional<QString> &pane) {
    if (pane)
        select(*pane);
    else if (m_selected.isEmpty() && !m_entries.empty())
        select(m_entries.front().identifier);
    show();
    raise();
    activateWindow();
}

void SettingsWindowController::select(const QString &identifier) {
    const int index = indexOf(identifier);
    if (index < 0)
        return;
    // The button is checked and the title is set even when the pane is already selected, so the
    // selector is set back in line with the page shown.
    const Entry &entry = m_entries.at(std::size_t(index));
    if (entry.button)
        entry.button->setChecked(true);
    setWindowTitle(entry.title);
    if (m_selected == identifier)
        return;
    const int previous = indexOf(m_selected);
    QWidget *focused = QApplication::focusWidget();
    // The focus moves only when it is inside the leaving pane or on a selector button, or when no
    // pane was selected yet. Focus that is elsewhere is left alone.
    const bool moveFocus =
        focused &&
        (previous < 0 || m_entries.at(std::size_t(previous)).view->isAncestorOf(focused) ||
         std::any_of(m_entries.cbegin(), m_entries.cend(),
                     [focused](const Entry &each) { return each.button == focused; }));
    m_selected = identifier;
    // The focus in the pane that goes, or on the selector, goes to the new pane's tab (before the
    // pane goes, so that it does not pass through another control), and a reader says which pane
    // is shown now.
    if (entry.button && moveFocus && isAncestorOf(focused))
        entry.button->setFocus(Qt::OtherFocusReason);
    m_stack->setCurrentIndex(index);
    AccessibleRoles::announceSelected(
        entry.button, previous < 0 ? nullptr : m_entries.at(std::size_t(previous)).button);
    // adjustSize refreshes the view's size hint before its width and height are read.
    entry.view->adjustSize();
    // The window takes the selected pane's width.
    m_holder->setFixedWidth(paneWidth(entry.view));
    resizeTo(entry.view->sizeHint().height());
    Q_EMIT paneSelected(identifier);
}

bool SettingsWindowController::eventFilter(QObject *watched, QEvent *event) {
    // Only the pane on show triggers a refit. Layout requests from hidden panes pass through
    // without one.
    if (event->type() == QEvent::LayoutRequest && watched == m_stack->currentWidget())
        refit();
    return QWidget::eventFilter(watched, event);
}

void SettingsWindowController::refit() {
    const QWidget *view = m_stack->currentWidget();
    // Comparing the new height with the target instead of the current height keeps repeated layout
    // requests during an animation from restarting it. Nothing happens before the first selection.
    if (view && !m_selected.isEmpty() && view->sizeHint().height() != m_targetHeight)
        resizeTo(view->sizeHint().height());
}

void SettingsWindowController::resizeTo(int height) {
    m_targetHeight = height;
    m_animation->stop();
    // A hidden window or a non-animated window jumps straight to the new height.
    if (!m_animated || !isVisible()) {
        m_holder->setFixedHeight(height);
        return;
    }
    // The animation starts from the holder's current height, so an animation that is cut off
    // carries on from where it was.
    m_animation->setStartValue(m_holder->height());
    m_animation->setEndValue(height);
    m_animation->start();
}

void SettingsWindowController::selectNext(int step) {
    if (m_entries.empty())
        return;
    const int count = int(m_entries.size());
    // step % count keeps the step's magnitude below count, so adding count keeps the sum from
    // going negative. For example, with count 3, index 0 and step -1, the result is (0 - 1 + 3) %
    // 3 = 2. With no pane selected the start is index 0, so a step of 1 selects index 1.
    const int index = (std::max(indexOf(m_selected), 0) + step % count + count) % count;
    select(m_entries.at(std::size_t(index)).identifier);
}

// This is a linear search. With duplicate identifiers the first match wins, and an unknown
// identifier gives -1.
int SettingsWindowController::indexOf(const QString &identifier) const {
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].identifier == identifier)
            return int(i);
    }
    return -1;
}

QStringList SettingsWindowController::paneIdentifiers() const {
    QStringList identifiers;
    for (const Entry &entry : m_entries)
        identifiers.append(entry.identifier);
    return identifiers;
}

QWidget *SettingsWindowController::paneView(const QString &identifier) const {
    const int index = indexOf(identifier);
    // A null result means the identifier is unknown.
    return index < 0 ? nullptr : m_entries.at(std::size_t(index)).view;
}

QAbstractButton *SettingsWindowController::paneButton(const QString &identifier) const {
    const int index = indexOf(identifier);
    return index < 0 ? nullptr : m_entries.at(std::size_t(index)).button;
}
