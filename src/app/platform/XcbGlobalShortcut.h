#pragma once

#include "app/platform/GlobalShortcut.h"
#include "app/platform/KeyRepeatFilter.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

class QSocketNotifier;
struct xcb_connection_t;

namespace kestrune {

// Ctrl+Shift+Space as a passive grab on the X server's root window, on a connection of its own:
// one grab for each combination of Caps Lock and Num Lock, so the key works with either on. A grab
// another client already holds makes the shortcut unavailable.
class XcbGlobalShortcut final : public GlobalShortcut {
    Q_OBJECT

public:
    // `display` empty: $DISPLAY.
    explicit XcbGlobalShortcut(QByteArray display = {}, QObject* parent = nullptr);
    ~XcbGlobalShortcut() override;

    void start() override;
    void stop() override;
    bool available() const override { return available_; }

    // Whether this session can grab keys this way: an X11 session, not Wayland.
    static bool sessionSupportsGrab();

private:
    void readEvents();
    void setAvailable(bool available);

    QByteArray display_;
    xcb_connection_t* connection_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
    std::uint32_t root_ = 0;
    std::vector<std::uint16_t> grabbed_;
    std::uint8_t keycode_ = 0;
    bool available_ = false;
    KeyRepeatFilter repeats_;
};

} // namespace kestrune
