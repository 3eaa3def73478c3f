#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace kestrune {

// The graphical session this program runs in and what it lets a background program see: the kind
// of session from the environment, and, on Wayland, the globals the compositor's registry lists
// (unknown until the registry has been read).
struct DesktopSession {
    enum class Kind { none, x11, wayland };

    // The globals through which a compositor lets a background program read and write the
    // clipboard, and through which it names the windows and the one in front.
    static constexpr std::string_view wlrDataControl = "zwlr_data_control_manager_v1";
    static constexpr std::string_view extDataControl = "ext_data_control_manager_v1";
    static constexpr std::string_view wlrToplevels = "zwlr_foreign_toplevel_manager_v1";

    Kind kind = Kind::none;
    // Whether an X11 display is there beside Wayland (XWayland).
    bool xwayland = false;
    // Whether a Wayland display can be connected to.
    bool waylandDisplay = false;
    std::optional<std::set<std::string, std::less<>>> globals;
    // The compositor ended while the program ran.
    bool compositorEnded = false;

    // The session from $WAYLAND_DISPLAY, $XDG_SESSION_TYPE and $DISPLAY (empty when unset). A
    // Wayland display makes a Wayland session whatever the session type says; without one, a
    // session of type "wayland" is still Wayland, with no compositor to ask.
    static DesktopSession fromEnvironment(std::string_view waylandDisplay,
                                          std::string_view sessionType, std::string_view display);

    bool offersDataControl() const;
    bool namesToplevels() const;
    // The kind of session in a line for the person: "This session: Wayland with XWayland".
    std::string title() const;
    friend bool operator==(const DesktopSession&, const DesktopSession&) = default;
};

// Which reader the memory history's clipboard goes through in a session, and what the person is
// told of it.
struct ClipboardChannel {
    enum class Reader { none, x11, dataControl };
    Reader reader = Reader::none;
    // Why nothing is recorded.
    std::optional<std::string> unavailable;
    // Why copies are recorded without the application that made them.
    std::optional<std::string> withoutApplications;
};

// The channel of a session. While a Wayland compositor's globals are unknown, data-control is
// assumed: the account changes once they are read.
ClipboardChannel clipboardChannel(const DesktopSession& session);

} // namespace kestrune
