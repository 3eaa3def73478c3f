#pragma once

class QDialog;

namespace kestrune {

// Makes `dialog`, modal to its window, take the keyboard whenever it opens and whenever its
// window comes to the front while it is open. Some window managers give no focus to a new
// transient window (openbox keeps it with the window behind), and the window behind, blocked by
// the dialog, would take every key and answer none: Tab, Escape and Ctrl+Q would do nothing. On
// X11 the focus is moved to the dialog directly (keepX11KeyboardOnModal), since the window
// manager may refuse to be asked.
void takeKeyboardWhileOpen(QDialog& dialog);

} // namespace kestrune
