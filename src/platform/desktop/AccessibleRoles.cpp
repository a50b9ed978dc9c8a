#include "platform/desktop/AccessibleRoles.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

namespace {

constexpr char roleProperty[] = "quillmoreAccessibleRole";

// A checkable button read as a page tab: selected when checked, not a check box.
class PageTab final : public QAccessibleWidget {
public:
    explicit PageTab(QAbstractButton *button)
        : QAccessibleWidget(button, QAccessible::PageTab) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = button()->isChecked();
        return state;
    }

    QString text(QAccessible::Text kind) const override {
        switch (kind) {
        case QAccessible::Name:
            return button()->accessibleName().isEmpty() ? button()->text()
                                                        : button()->accessibleName();
        case QAccessible::Description:
            // Its tool tip only repeats the title.
            return button()->accessibleDescription();
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override {
        if (action == pressAction())
            button()->click();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }
};

// A tool button with an instant pop-up read as a menu button whose "ShowMenu" action opens its
// menu (Qt's own tool-button interface offers the action but does nothing for an instant pop-up).
class MenuButton final : public QAccessibleWidget {
public:
    explicit MenuButton(QToolButton *button)
        : QAccessibleWidget(button, QAccessible::ButtonMenu) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.hasPopup = button()->menu() != nullptr;
        state.pressed = button()->isDown();
        return state;
    }

    QStringList actionNames() const override {
        QStringList names;
        if (button()->isEnabled() && button()->menu())
            names.append(showMenuAction());
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override {
        if (action != showMenuAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        if (!button()->isEnabled() || !button()->menu())
            return;
        // The menu runs its own event loop until it closes: opened later, the reader's call
        // returns at once instead of waiting for the menu to close.
        QMetaObject::invokeMethod(button(), &QToolButton::showMenu, Qt::QueuedConnection);
    }

private:
    QToolButton *button() const { return static_cast<QToolButton *>(widget()); }
};

QAccessibleInterface *makeInterface(const QString &, QObject *object) {
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    const QVariant role = widget->property(roleProperty);
    if (!role.isValid())
        return nullptr;
    const auto kind = QAccessible::Role(role.toInt());
    if (kind == QAccessible::PageTab) {
        auto *button = qobject_cast<QAbstractButton *>(widget);
        return button ? new PageTab(button) : nullptr;
    }
    if (kind == QAccessible::ButtonMenu) {
        auto *button = qobject_cast<QToolButton *>(widget);
        return button ? new MenuButton(button) : nullptr;
    }
    return new QAccessibleWidget(widget, kind);
}

} // namespace

namespace AccessibleRoles {

void set(QWidget *widget, QAccessible::Role role) {
    static const bool installed = [] {
        QAccessible::installFactory(&makeInterface);
        return true;
    }();
    Q_UNUSED(installed);
    widget->setProperty(roleProperty, int(role));
    // An interface made before (when a reader listens, widgets get one as they are made) is
    // dropped, so that the next one is made with the role.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget);
        made && made->role() != role)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void announceSelected(QWidget *tab, QWidget *previous) {
    QAccessible::State changed;
    changed.selected = true;
    for (QWidget *widget : {previous, tab}) {
        if (!widget)
            continue;
        QAccessibleStateChangeEvent event(widget, changed);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace AccessibleRoles
