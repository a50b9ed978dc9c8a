#include "platform/desktop/CloseKeys.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace {

// Escape closes the window when no control of it took the key: an open drop-down list or menu
// gets it first (it is a window of its own), as does a control that uses Escape itself.
class EscapeCloses final : public QObject {
public:
    explicit EscapeCloses(QWidget *window)
        : QObject(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::KeyPress || watched != parent())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Escape ||
            (key->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier)) != Qt::NoModifier)
            return false;
        static_cast<QWidget *>(parent())->close();
        return true;
    }
};

} // namespace

void CloseKeys::install(QWidget *window) {
    window->installEventFilter(new EscapeCloses(window));
    auto *shortcut = new QShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_W), window);
    QObject::connect(shortcut, &QShortcut::activated, window, &QWidget::close);
}
