/*
 * LinkLabel is a plain-text label in the link colour that emits clicked for a completed
 * left-button click inside it, or for Enter, Return or Space pressed without modifiers while it
 * has focus.
 */
#include "settings_panes/LinkLabel.h"

#include "views/FocusFrame.h"

#include <QKeyEvent>
#include <QMouseEvent>

LinkLabel::LinkLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, linkColor());
    setPalette(palette);
    setCursor(Qt::PointingHandCursor);
    setTextFormat(Qt::PlainText);
    // Reached with Tab and opened with Enter or Space, as a link of a web page.
    setFocusPolicy(Qt::StrongFocus);
    FocusFrame::install(this);
    // Room for the frame around the text, not over it.
    setMargin(FocusFrame::width);
}

void LinkLabel::keyPressEvent(QKeyEvent *event) {
    // The keypad modifier is masked out so that keypad Enter counts, while Shift+Space or
    // Ctrl+Enter go to QLabel.
    const bool plain =
        (event->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier)) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                  event->key() == Qt::Key_Space)) {
        event->accept();
        Q_EMIT clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

void LinkLabel::mousePressEvent(QMouseEvent *event) {
    m_pressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event) {
    // A click needs a left press on this label and a left release inside its rect. The exchange
    // clears the flag on every release.
    const bool click = std::exchange(m_pressed, false) && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    QLabel::mouseReleaseEvent(event);
    if (click)
        Q_EMIT clicked();
}
