/*
 * Sends fake keyboard and pointer input to the X server over a display connection of its own. The
 * constructor settles whether that connection is usable, and a null display afterwards turns every
 * sending method into a no-op. Xlib queues requests locally, so each sender ends with a flush.
 */
#include "support/XTestInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <vector>

namespace kestrune::bench {

struct XTestInput::Connection {
    Display* display = nullptr;
};

XTestInput::XTestInput() : connection_(std::make_unique<Connection>()) {
    Display* display = XOpenDisplay(nullptr);
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    // A server without XTest is treated like no display at all, so one null check covers both
    // cases.
    if (display != nullptr && XTestQueryExtension(display, &event, &error, &major, &minor) == 0) {
        XCloseDisplay(display);
        display = nullptr;
    }
    connection_->display = display;
}

XTestInput::~XTestInput() {
    if (connection_->display != nullptr) {
        XCloseDisplay(connection_->display);
    }
}

bool XTestInput::ready() const {
    return connection_->display != nullptr;
}

void XTestInput::focus(unsigned long window) {
    if (Display* display = connection_->display) {
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XFlush(display);
    }
}

void XTestInput::tap(const std::string& keys) {
    Display* display = connection_->display;
    if (display == nullptr) {
        return;
    }
    std::vector<KeyCode> codes;
    std::size_t start = 0;
    // For "ctrl+f" the passes take "ctrl" (0 to 4) and "f" (5 to 6); start is then 7 and the loop
    // ends.
    while (start <= keys.size()) {
        const std::size_t end = std::min(keys.find('+', start), keys.size());
        std::string name = keys.substr(start, end - start);
        name = name == "ctrl" ? "Control_L" : name == "shift" ? "Shift_L" : name;
        const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(name.c_str()));
        // Codes are gathered before anything is pressed, so an unknown or empty name, as in
        // "ctrl+", sends nothing and leaves no modifier held.
        if (code == 0) {
            return;
        }
        codes.push_back(code);
        start = end + 1;
    }
    for (const KeyCode code : codes) {
        XTestFakeKeyEvent(display, code, True, CurrentTime);
    }
    for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
        XTestFakeKeyEvent(display, *code, False, CurrentTime);
    }
    XFlush(display);
}

void XTestInput::moveTo(int x, int y) {
    if (Display* display = connection_->display) {
        XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
        XFlush(display);
    }
}

} // namespace kestrune::bench
