#pragma once

struct xcb_connection_t;

namespace kestrune {

// xcb_connect() for every X11 connection Kestrune opens itself, one at a time in the whole
// process: it reads the authority file's name through libXau, which keeps it in a buffer of its
// own that two threads connecting at once overwrite together. `display`: $DISPLAY when null;
// `screen`, when given, receives the display's screen number. Close with xcb_disconnect().
xcb_connection_t* connectToX11(const char* display, int* screen = nullptr);

} // namespace kestrune
