#include "platform/desktop/ContextMenuKey.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace {

// The widget a key goes to, as the application chooses it.
QWidget *keyTarget() {
    if (QWidget *grabber = QWidget::keyboardGrabber())
        return grabber;
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    return QApplication::focusWidget();
}

} // namespace

ContextMenuKey::ContextMenuKey(QObject *parent)
    : QObject(parent) {
    qApp->installEventFilter(this);
}

ContextMenuKey::~ContextMenuKey() {
    if (qApp)
        qApp->removeEventFilter(this);
}

bool ContextMenuKey::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_F10 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::ShiftModifier)
        return false;
    // Seen first by the window, or by the widget when the key is sent to it directly.
    QWindow *window = qobject_cast<QWindow *>(watched);
    if (!window && watched->isWidgetType())
        window = static_cast<QWidget *>(watched)->window()->windowHandle();
    QWidget *target = keyTarget();
    if (!window || !target || !target->isEnabled())
        return false;
    QKeyEvent override(QEvent::ShortcutOverride, key->key(), key->modifiers());
    override.ignore();
    QCoreApplication::sendEvent(target, &override);
    if (override.isAccepted())
        return false;
    // The window hands a keyboard context menu event to its focused widget, at the text cursor
    // or the current item, as it does for the Menu key.
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QPoint(), key->modifiers());
    QCoreApplication::sendEvent(window, &menu);
    return true;
}
