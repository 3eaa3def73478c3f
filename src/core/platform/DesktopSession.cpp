#include "core/platform/DesktopSession.h"

#include "core/platform/Translate.h"

namespace kestrune {

DesktopSession DesktopSession::fromEnvironment(std::string_view waylandDisplay,
                                               std::string_view sessionType,
                                               std::string_view display) {
    DesktopSession session;
    session.waylandDisplay = !waylandDisplay.empty();
    if (session.waylandDisplay || sessionType == "wayland") {
        session.kind = Kind::wayland;
        session.xwayland = !display.empty();
        if (!session.waylandDisplay) {
            // No compositor to ask: it offers nothing this program can reach.
            session.globals.emplace();
        }
    } else if (!display.empty()) {
        session.kind = Kind::x11;
    }
    return session;
}

bool DesktopSession::offersDataControl() const {
    return globals && (globals->contains(wlrDataControl) || globals->contains(extDataControl));
}

bool DesktopSession::namesToplevels() const {
    return globals && globals->contains(wlrToplevels);
}

std::string DesktopSession::title() const {
    switch (kind) {
    case Kind::x11:
        return translate("This session: X11");
    case Kind::wayland:
        return xwayland ? translate("This session: Wayland with XWayland")
                        : translate("This session: Wayland without XWayland");
    case Kind::none:
        break;
    }
    return translate("This session: no graphical display");
}

ClipboardChannel clipboardChannel(const DesktopSession& session) {
    static constexpr const char* noAccess =
        translatable("This desktop gives background programs no access to the clipboard");
    static constexpr const char* noApplications =
        translatable("Copies are recorded without their application on this desktop");
    ClipboardChannel channel;
    switch (session.kind) {
    case DesktopSession::Kind::none:
        channel.unavailable =
            translate("Clipboard history needs an X11 display or a Wayland compositor: the "
                      "clipboard of this session can’t be read.");
        return channel;
    case DesktopSession::Kind::x11:
        channel.reader = ClipboardChannel::Reader::x11;
        return channel;
    case DesktopSession::Kind::wayland:
        break;
    }
    if (session.compositorEnded) {
        channel.unavailable = translate(
            "The compositor of this session ended: clipboard history resumes at the next start.");
        return channel;
    }
    if (!session.globals || session.offersDataControl()) {
        // Beside XWayland the X11 reader still watches who owns the X11 clipboard: the compositor
        // passes an X11 copy on without its owner or its password hint.
        channel.reader = ClipboardChannel::Reader::dataControl;
        if (session.globals && !session.namesToplevels()) {
            channel.withoutApplications = translate(noApplications);
        }
        return channel;
    }
    if (session.xwayland) {
        // Copies made in Wayland applications reach the X11 clipboard only where the compositor
        // passes them on, and then with no window of their own.
        channel.reader = ClipboardChannel::Reader::x11;
        channel.withoutApplications = translate(noApplications);
        return channel;
    }
    channel.unavailable = translate(noAccess);
    return channel;
}

} // namespace kestrune
