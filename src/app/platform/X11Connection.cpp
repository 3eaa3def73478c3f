/*
 * Serialises xcb_connect() behind a function-local mutex; failure shows through
 * xcb_connection_has_error(), not a null pointer.
 */
#include "app/platform/X11Connection.h"

#include <xcb/xcb.h>

#include <mutex>

namespace kestrune {

xcb_connection_t* connectToX11(const char* display, int* screen) {
    static std::mutex connecting;
    const std::lock_guard lock(connecting);
    return xcb_connect(display, screen);
}

} // namespace kestrune
