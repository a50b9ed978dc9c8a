#include "views/Announcer.h"

#include "views/AccessibleAlert.h"

Announcer::Announcer(QWidget *parent)
    : QWidget(parent) {
    AccessibleAlert::registerClass(QStringLiteral("Announcer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 0, 0);
    hide();
}

void Announcer::announce(const QString &message) {
    hide();
    setAccessibleName(message);
    show();
}
