/*
 * Registers Ctrl+Shift+Space with the X server and turns its key events into activated(). start()
 * connects, looks up the keycodes, places the grabs and then watches the connection's socket;
 * readEvents() drains the queue through the repeat filter. Failures at any of these steps lead to
 * stop(), which also serves as the normal teardown and leaves the object ready for another
 * start(). Availability follows the grabs: true once all are placed, false after stop().
 */
#include "app/platform/XcbGlobalShortcut.h"

#include "app/platform/Log.h"
#include "app/platform/X11Connection.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <memory>

namespace kestrune {

namespace {

constexpr xcb_keysym_t spaceKeysym = 0x0020;
constexpr xcb_keysym_t numLockKeysym = 0xff7f;

// xcb allocates replies, events and errors with malloc and leaves them to the caller, hence free()
// as the deleter; a null pointer is held without calling it.
template <class Reply> using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <class Reply> Owned<Reply> owned(Reply* reply) {
    return Owned<Reply>(reply, &std::free);
}

// A space of 0 means no such key was found; X keycodes start at 8.
struct KeyboardMap {
    xcb_keycode_t space = 0;
    std::uint16_t numLockMask = 0;
};

// The Space key's code and the modifier bit Num Lock sits on, from the server's tables.
KeyboardMap readKeyboardMap(xcb_connection_t* connection) {
    KeyboardMap map;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    // Keycodes lie within 8 to 255, so the count is at most 248 and fits the byte the request
    // takes.
    const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    auto keys = owned(xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count), nullptr));
    if (!keys) {
        return map;
    }
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(keys.get());
    const int perCode = keys->keysyms_per_keycode;
    const auto keysymsOf = [&](xcb_keycode_t code, xcb_keysym_t wanted) {
        // Unused slots in the modifier table hold keycode 0; without this check they would index
        // before the start of syms.
        if (code < setup->min_keycode || code > setup->max_keycode) {
            return false;
        }
        // The table starts at min_keycode, with perCode entries a key: for code 65, a minimum of 8
        // and 7 entries, the row starts at 57 * 7 = 399.
        const int row = (code - setup->min_keycode) * perCode;
        for (int column = 0; column < perCode; ++column) {
            if (syms[row + column] == wanted) {
                return true;
            }
        }
        return false;
    };
    for (int code = setup->min_keycode; code <= setup->max_keycode && map.space == 0; ++code) {
        if (keysymsOf(static_cast<xcb_keycode_t>(code), spaceKeysym)) {
            map.space = static_cast<xcb_keycode_t>(code);
        }
    }
    auto modifiers = owned(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
    if (modifiers) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(modifiers.get());
        const int perModifier = modifiers->keycodes_per_modifier;
        // The table's order is Shift, Lock, Control, Mod1 to Mod5, so the index is also the bit:
        // Num Lock found at modifier 4 gives 1 << 4 = 0x10, which is Mod2.
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int slot = 0; slot < perModifier; ++slot) {
                if (keysymsOf(codes[modifier * perModifier + slot], numLockKeysym)) {
                    map.numLockMask = static_cast<std::uint16_t>(1U << modifier);
                }
            }
        }
    }
    // Where the server names no Num Lock, the usual bit.
    if (map.numLockMask == 0) {
        map.numLockMask = XCB_MOD_MASK_2;
    }
    return map;
}

} // namespace

XcbGlobalShortcut::XcbGlobalShortcut(QByteArray display, QObject* parent)
    : GlobalShortcut(parent), display_(std::move(display)) {}

XcbGlobalShortcut::~XcbGlobalShortcut() {
    stop();
}

bool XcbGlobalShortcut::sessionSupportsGrab() {
    // Both must hold: a session typed x11 with WAYLAND_DISPLAY set is still refused.
    return qgetenv("XDG_SESSION_TYPE") == "x11" && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void XcbGlobalShortcut::start() {
    if (connection_) {
        return;
    }
    int screenNumber = 0;
    connection_ = connectToX11(display_.isEmpty() ? nullptr : display_.constData(), &screenNumber);
    if (xcb_connection_has_error(connection_)) {
        qCWarning(logInstance) << "No X server for the search shortcut";
        stop();
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int index = 0; index < screenNumber && screens.rem > 0; ++index) {
        xcb_screen_next(&screens);
    }
    root_ = screens.data->root;
    const KeyboardMap map = readKeyboardMap(connection_);
    keycode_ = map.space;
    // Keycode 0 in a grab request means any key, so going on would grab far more than Space.
    if (keycode_ == 0) {
        stop();
        return;
    }
    const std::uint16_t base = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;
    // The server compares modifiers exactly, so a grab for 0x05 (Control and Shift) misses a press
    // with a lock on. With Num Lock on 0x10 the four grabs are 0x05, 0x07, 0x15 and 0x17.
    const std::array<std::uint16_t, 4> locks = {
        0, XCB_MOD_MASK_LOCK, map.numLockMask,
        static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | map.numLockMask)};
    for (std::uint16_t lock : locks) {
        const auto modifiers = static_cast<std::uint16_t>(base | lock);
        const xcb_void_cookie_t cookie = xcb_grab_key_checked(
            connection_, 1, root_, modifiers, keycode_, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        // Waits for the server's answer to this grab, so a refusal is known before the next one is
        // sent.
        if (auto error = owned(xcb_request_check(connection_, cookie))) {
            // BadAccess: another client holds the key.
            qCWarning(logInstance) << "Ctrl+Shift+Space is taken by another program";
            stop();
            return;
        }
        // Recorded only after success, so that stop() releases just the grabs that were placed,
        // also when a later one is refused.
        grabbed_.push_back(modifiers);
    }
    notifier_ =
        new QSocketNotifier(xcb_get_file_descriptor(connection_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &XcbGlobalShortcut::readEvents);
    setAvailable(true);
    // Events that arrived while replies were awaited may already sit in xcb's own queue, where the
    // socket notifier would not report them.
    readEvents();
}

void XcbGlobalShortcut::stop() {
    // The notifier goes before the connection, whose descriptor it watches and xcb_disconnect()
    // closes.
    delete notifier_;
    notifier_ = nullptr;
    if (connection_) {
        if (!xcb_connection_has_error(connection_)) {
            for (std::uint16_t modifiers : grabbed_) {
                xcb_ungrab_key(connection_, keycode_, root_, modifiers);
            }
            xcb_flush(connection_);
        }
        xcb_disconnect(connection_);
        connection_ = nullptr;
    }
    grabbed_.clear();
    repeats_.reset();
    setAvailable(false);
}

void XcbGlobalShortcut::readEvents() {
    // Tested again on every round because a slot on activated() may call stop(), which clears
    // connection_.
    while (connection_) {
        auto event = owned(xcb_poll_for_event(connection_));
        if (!event) {
            break;
        }
        // The top bit only marks events made by another client's SendEvent; the rest is the type.
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_KEY_PRESS) {
            const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event.get());
            // The filter is told of the press before the keycode is compared, and a press it takes
            // for a repeat emits nothing.
            const bool pressed = repeats_.press(press->time);
            if (press->detail == keycode_ && pressed) {
                emit activated();
            }
        } else if (type == XCB_KEY_RELEASE) {
            const auto* release = reinterpret_cast<const xcb_key_release_event_t*>(event.get());
            repeats_.release(release->time);
        }
    }
    // A null event means either an empty queue or a lost connection; only the latter ends the
    // shortcut.
    if (connection_ && xcb_connection_has_error(connection_)) {
        stop();
    }
}

void XcbGlobalShortcut::setAvailable(bool available) {
    // Signals only real changes, so stop() on a shortcut that never became available stays silent.
    if (available_ != available) {
        available_ = available;
        emit availableChanged();
    }
}

} // namespace kestrune
