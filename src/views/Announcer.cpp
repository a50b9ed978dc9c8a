/*
 * A hidden, sizeless, unfocusable notification widget whose accessible name carries each message
 * to screen readers.
 */
#include "views/Announcer.h"

#include "platform/desktop/AccessibleRoles.h"

Announcer::Announcer(QWidget *parent)
    : QWidget(parent) {
    AccessibleRoles::set(this, QAccessible::Notification);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 0, 0);
    hide();
}

void Announcer::announce(const QString &message) {
    // Hiding first makes each show a fresh appearance, so even a repeated message is read again.
    hide();
    setAccessibleName(message);
    show();
}
