#pragma once

#include <QAccessibleWidget>

// How a screen reader sees a widget that tells the user something as it appears (the offline
// banner, the popup's announcements): a notification, named by the widget's accessible name, which
// a reader reads out when it shows. (Orca reads an alert inside a window only if it takes the
// focus; a notification it reads as it shows.)
class AccessibleAlert final : public QAccessibleWidget {
public:
    explicit AccessibleAlert(QWidget *widget);

    // Widgets of the class (its class name) are read as alerts from now on.
    static void registerClass(const QString &className);
};
