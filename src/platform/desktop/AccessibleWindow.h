#pragma once

class QWidget;

// Screen readers see a plain top-level widget as a "filler" without a name. A window exposed
// here is presented as a window (AT-SPI's frame) named by its title, so that a reader names the
// window it enters.
namespace AccessibleWindow {

// Call before the window is first shown: a reader keeps what it was first told.
void expose(QWidget *window);

} // namespace AccessibleWindow
