#pragma once

class QWidget;

// Escape and Ctrl+W close a window as its close button does.
class CloseKeys final {
public:
    static void install(QWidget *window);
};
