#pragma once

#include <QToolButton>

// A tool button that opens its menu when pressed (an instant pop-up), from the pointer, the keys
// and a screen reader's "ShowMenu" action alike.
class MenuButton final : public QToolButton {
    Q_OBJECT

public:
    explicit MenuButton(QWidget *parent = nullptr);
};
