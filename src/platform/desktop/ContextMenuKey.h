#pragma once

#include <QObject>

// Shift+F10 opens the context menu of the focused widget, as the Menu key does, so that keyboards
// without a Menu key reach every context menu of the program. A widget that takes the combination
// for itself (a shortcut recorder while it records) still gets the key.
class ContextMenuKey final : public QObject {
    Q_OBJECT

public:
    // Watches the keys of the whole application while it lives.
    explicit ContextMenuKey(QObject *parent = nullptr);
    ~ContextMenuKey() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
