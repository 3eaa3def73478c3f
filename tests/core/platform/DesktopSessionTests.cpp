/*
 * Checks how a desktop session is derived from three environment values, and how the clipboard
 * reader is then chosen from a session. The second test fills in the session's fields by hand, so
 * the choice is tested apart from the environment. Where the clipboard can't be read, or copies
 * can't be tied to an application, the channel carries a sentence that says so.
 */
#include "core/platform/DesktopSession.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrune {
namespace {
namespace KESTRUNE_THIS_FILE {

using Kind = DesktopSession::Kind;
using Reader = ClipboardChannel::Reader;

TEST(DesktopSession, TheEnvironmentSaysWhichKindOfSession) {
    struct Case {
        const char* waylandDisplay;
        const char* sessionType;
        const char* display;
        Kind kind;
        bool xwayland;
        // Only the presence of the set is compared, not its content: an unset one means that the
        // compositor's offer is still unknown.
        bool globalsKnown;
        const char* title;
    };
    // XWayland needs a Wayland session as well as an X display, so the X11 rows have a display and
    // still expect false. An X display alone, with no session type, is enough for X11.
    const Case cases[] = {
        {"", "x11", ":0", Kind::x11, false, false, "This session: X11"},
        {"", "", ":1", Kind::x11, false, false, "This session: X11"},
        {"wayland-0", "wayland", ":0", Kind::wayland, true, false,
         "This session: Wayland with XWayland"},
        {"wayland-0", "wayland", "", Kind::wayland, false, false,
         "This session: Wayland without XWayland"},
        // A Wayland display makes a Wayland session whatever the session type says.
        {"wayland-1", "tty", "", Kind::wayland, false, false,
         "This session: Wayland without XWayland"},
        // A Wayland session with no display to connect to: its compositor offers nothing.
        {"", "wayland", ":0", Kind::wayland, true, true, "This session: Wayland with XWayland"},
        {"", "tty", "", Kind::none, false, false, "This session: no graphical display"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.waylandDisplay) + "|" + c.sessionType + "|" + c.display);
        const DesktopSession session =
            DesktopSession::fromEnvironment(c.waylandDisplay, c.sessionType, c.display);
        EXPECT_EQ(session.kind, c.kind);
        EXPECT_EQ(session.xwayland, c.xwayland);
        EXPECT_EQ(session.globals.has_value(), c.globalsKnown);
        EXPECT_EQ(session.title(), c.title);
    }
}

TEST(DesktopSession, TheClipboardChannelFollowsWhatTheCompositorOffers) {
    using Globals = std::set<std::string, std::less<>>;
    struct Case {
        const char* name;
        Kind kind;
        bool xwayland;
        std::optional<Globals> globals;
        bool ended;
        Reader reader;
        // Set in the rows whose reader is none, and unset while some reader can be used.
        std::optional<std::string> unavailable;
        // Set where copies can be read but the compositor is known to offer no toplevel manager.
        std::optional<std::string> withoutApplications;
    };
    const std::string noAccess =
        "This desktop gives background programs no access to the clipboard";
    const std::string noApplications =
        "Copies are recorded without their application on this desktop";
    const Globals wlroots = {"wl_seat", "zwlr_data_control_manager_v1",
                             "zwlr_foreign_toplevel_manager_v1"};
    // Either of the two data-control protocols is enough, and it is preferred to X11 even where
    // XWayland runs, as in the wlroots row. While the globals are unset, data-control is assumed
    // and no notice is given. Once they are known to lack it, XWayland is the fallback, and
    // without that there is no reader.
    const Case cases[] = {
        {"X11", Kind::x11, false, std::nullopt, false, Reader::x11, std::nullopt, std::nullopt},
        {"wlroots", Kind::wayland, true, wlroots, false, Reader::dataControl, std::nullopt,
         std::nullopt},
        {"newer compositor", Kind::wayland, false,
         Globals{"ext_data_control_manager_v1", "zwlr_foreign_toplevel_manager_v1"}, false,
         Reader::dataControl, std::nullopt, std::nullopt},
        {"data-control without toplevels", Kind::wayland, false,
         Globals{"zwlr_data_control_manager_v1"}, false, Reader::dataControl, std::nullopt,
         noApplications},
        {"registry not read yet", Kind::wayland, false, std::nullopt, false, Reader::dataControl,
         std::nullopt, std::nullopt},
        {"GNOME with XWayland", Kind::wayland, true, Globals{"wl_seat", "gtk_shell1"}, false,
         Reader::x11, std::nullopt, noApplications},
        {"no data-control, no XWayland", Kind::wayland, false, Globals{"wl_seat"}, false,
         Reader::none, noAccess, std::nullopt},
        {"compositor ended", Kind::wayland, true, wlroots, true, Reader::none,
         "The compositor of this session ended: clipboard history resumes at the next start.",
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopSession session;
        session.kind = c.kind;
        session.xwayland = c.xwayland;
        session.globals = c.globals;
        // An ended compositor overrides the rest: the last row has the same globals and XWayland
        // as the wlroots row, yet gets no reader.
        session.compositorEnded = c.ended;
        const ClipboardChannel channel = clipboardChannel(session);
        EXPECT_EQ(channel.reader, c.reader);
        EXPECT_EQ(channel.unavailable, c.unavailable);
        EXPECT_EQ(channel.withoutApplications, c.withoutApplications);
    }
    // A session built with no values at all must also explain why there is no clipboard.
    EXPECT_TRUE(clipboardChannel(DesktopSession{}).unavailable);
}

} // namespace KESTRUNE_THIS_FILE
} // namespace
} // namespace kestrune
