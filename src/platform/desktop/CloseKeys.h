#pragma once

class QWidget;

// Escape and Ctrl+W close a window as its close button does; Escape closes an open drop-down
// list or menu first.
class CloseKeys final {
public:
    static void install(QWidget *window);
};
