#pragma once

#include <QAccessibleWidget>

class QToolButton;

// A MenuButton as screen readers see it: a menu button whose "ShowMenu" action opens its menu.
// (Qt's own tool-button interface offers the action but does nothing for an instant pop-up.)
class AccessibleMenuButton final : public QAccessibleWidget {
public:
    explicit AccessibleMenuButton(QToolButton *button);

    // Makes every MenuButton read through this interface.
    static void install();

    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;

private:
    QToolButton *button() const;
};
