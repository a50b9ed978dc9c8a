#pragma once

#include <QLineEdit>
#include <QString>

#include <functional>

#include "views/RefreshCoalescer.h"

// The popup's search field: each edit writes the whole text through the bound setter (one write
// per edit), and a text changed from elsewhere shows at the next update. Escape asks to leave
// the search mode. Each time it is shown it starts empty, as a new field.
class SearchBar final : public QLineEdit {
    Q_OBJECT

public:
    // The bound text: read gives its current value, write stores into it.
    struct Binding {
        std::function<QString()> read;
        std::function<void(const QString &text)> write;
    };

    // placeholder is read at every update (it counts the catalogue).
    SearchBar(Binding binding, std::function<QString()> placeholder, QWidget *parent = nullptr);

    // Copies the bound text (and the placeholder) into the field now.
    void updateFromBinding();
    // Updates once the current turn of the event loop is over; many calls make one update.
    void scheduleUpdate();
    // Updates after every emission of the signal (the bound text's change signal).
    template<typename Sender, typename Signal>
    void updateOn(const Sender *sender, Signal signal) {
        m_refresh->watch(sender, signal);
    }

Q_SIGNALS:
    // Escape was pressed: the search mode should close.
    void leaveRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    Binding m_binding;
    std::function<QString()> m_placeholder;
    RefreshCoalescer *m_refresh;
};
