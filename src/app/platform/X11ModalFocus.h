#pragma once

class QWidget;

namespace kestrune {

// On an X11 display, passes the keyboard to `modal` (a dialog modal to its window, shown and
// mapped) whenever it is on a window of this application that `modal` blocks: now, and each time
// the window manager gives the focus to such a window while `modal` is open. Qt passes it on by
// asking the window manager, which may refuse (openbox refuses to focus a transient whose window
// was not focused when it asked); an application that holds the focus may move it between its
// own windows itself, and does so here. Does nothing on other displays.
void keepX11KeyboardOnModal(QWidget& modal);

} // namespace kestrune
