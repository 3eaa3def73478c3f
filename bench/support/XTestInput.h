#pragma once

#include <memory>
#include <string>

namespace kestrune::bench {

// Input a person's keyboard and mouse would give, sent through the X server's XTest extension on
// a connection of its own to the display in DISPLAY, as xdotool sends it: the server delivers it
// to the program like any other input, through its event queue and its toolkit's event reading.
// One object per thread; the X library is not made thread-safe.
class XTestInput {
public:
    XTestInput();
    ~XTestInput();
    XTestInput(const XTestInput&) = delete;
    XTestInput& operator=(const XTestInput&) = delete;

    // False when there is no display or it lacks the extension; nothing is sent then.
    bool ready() const;
    // Gives the keyboard's focus to the window, as `xdotool windowfocus` does.
    void focus(unsigned long window);
    // Presses and releases the key of the keysym's name ("Right", "r"), or a chord as xdotool names
    // it ("ctrl+f", "shift+Tab"): the modifiers pressed first and released last.
    void tap(const std::string& keys);
    // Presses and releases Shift alone, before any input that is measured. The first key the server
    // takes from XTest makes the XTest keyboard its core keyboard, and the toolkit answers that by
    // reading the keymap anew, some twenty round trips to the server in one turn; a person's
    // keyboard is the core keyboard already. The outside series does the same.
    void takeCoreKeyboard() { tap("shift"); }
    // Moves the pointer to the screen's point.
    void moveTo(int x, int y);

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

} // namespace kestrune::bench
