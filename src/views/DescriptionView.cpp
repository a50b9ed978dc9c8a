/*
 * Shows text read-only in a frameless view whose vertical scroll bar is always shown, with
 * FocusFrame's ring drawn over the viewport while the view has focus; the focus handlers repaint
 * the viewport so the ring appears and disappears with the focus.
 */
#include "views/DescriptionView.h"

#include "views/FocusFrame.h"

#include <QPainter>

DescriptionView::DescriptionView(QWidget *parent)
    : QTextEdit(parent) {
    setReadOnly(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    // Named by what it is: the text itself is read once, as text.
    setAccessibleName(tr("Description"));
}

void DescriptionView::paintEvent(QPaintEvent *event) {
    // The text is painted first, so the ring lies on top of it, along the viewport's inner edge.
    QTextEdit::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(viewport());
    FocusFrame::paint(painter, viewport()->rect(), palette());
}

void DescriptionView::focusInEvent(QFocusEvent *event) {
    QTextEdit::focusInEvent(event);
    // A focus change alone does not repaint the viewport, and without this the ring would stay or
    // stay missing.
    viewport()->update();
}

void DescriptionView::focusOutEvent(QFocusEvent *event) {
    QTextEdit::focusOutEvent(event);
    viewport()->update();
}
