#include "views/SearchBar.h"

#include <QKeyEvent>
#include <QToolButton>

SearchBar::SearchBar(Binding binding, std::function<QString()> placeholder, QWidget *parent)
    : QLineEdit(parent)
    , m_binding(std::move(binding))
    , m_placeholder(std::move(placeholder))
    , m_refresh(new RefreshCoalescer([this] { updateFromBinding(); }, this)) {
    setClearButtonEnabled(true);
    setAccessibleName(tr("Search"));
    // The field's clear button, named for screen readers.
    for (QToolButton *button : findChildren<QToolButton *>())
        button->setAccessibleName(tr("Clear"));
    // Typing and the clear button are edits (one write each); a text set by an update is not.
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_binding.write)
            m_binding.write(text);
    });
    updateFromBinding();
}

void SearchBar::updateFromBinding() {
    if (m_placeholder)
        setPlaceholderText(m_placeholder());
    const QString text = m_binding.read ? m_binding.read() : QString();
    // An equal text is left alone so the cursor stays where the user put it.
    if (text != this->text())
        setText(text);
}

void SearchBar::scheduleUpdate() {
    m_refresh->schedule();
}

void SearchBar::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        Q_EMIT leaveRequested();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void SearchBar::showEvent(QShowEvent *event) {
    // Opening the search mode shows a new, empty field (leaving it emptied the bound text).
    QLineEdit::showEvent(event);
    updateFromBinding();
    setFocus(Qt::OtherFocusReason);
}
