#pragma once

#include "app/platform/Clipboard.h"
#include "core/platform/DesktopSession.h"

#include <memory>

namespace kestrune {

class WaylandClipboard;
class XcbClipboard;

// The clipboard of this session as the memory history reads it: through the compositor's
// data-control on Wayland where the compositor offers it, else through the X11 reader (on
// Wayland, the XWayland display's). Which reader reads is settled once the compositor's registry
// has been read; until then data-control is assumed, and a reader started meanwhile is swapped
// for the right one. Where data-control reads beside XWayland, the X11 reader watches the X11
// clipboard's owners too, so that the copies X11 applications make are named, and refused, by
// their X11 owner. The X11 reader names the copies the window manager passes on by the desktop
// shell's reports (ShellClipboardReports::shared()). availabilityChanged() follows the account of
// the session.
class DesktopClipboard final : public Clipboard {
    Q_OBJECT

public:
    // `wayland`: the reader of the session's Wayland display, absent without one. `x11`: the
    // reader of its X11 display, absent without one.
    DesktopClipboard(DesktopSession session, std::unique_ptr<WaylandClipboard> wayland,
                     std::unique_ptr<XcbClipboard> x11, QObject* parent = nullptr);
    ~DesktopClipboard() override;

    // The clipboard of the session this program's environment describes.
    static std::unique_ptr<DesktopClipboard> forThisSession();

    // The session with what its compositor offers, as far as it is known now.
    std::optional<DesktopSession> session() const override;

    std::optional<std::string> unavailable() const override;
    std::optional<std::string> withoutApplications() const override;
    void start() override;
    void stop() override;
    std::uint64_t change() const override;
    std::uint64_t write(const std::vector<std::pair<std::string, Bytes>>& contents) override;

private:
    DesktopSession current() const;
    // The reader the session's channel goes through; null when none.
    Clipboard* reading() const;
    void settle();

    DesktopSession session_;
    // Before the Wayland reader, which may ask it for owners until it ends.
    std::unique_ptr<XcbClipboard> x11_;
    std::unique_ptr<WaylandClipboard> wayland_;
    Clipboard* started_ = nullptr;
    bool watchingOwners_ = false;
    bool running_ = false;
    // Whether this clipboard hears the shell's extension (the program's own, not a test's).
    bool namedByShell_ = false;
};

} // namespace kestrune
