#pragma once

#include "app/platform/Clipboard.h"

#include <memory>

namespace kestrune {

// The X11 CLIPBOARD selection, read on a thread of its own over an xcb connection of its own:
// XFixes announces each new owner, which counts as a change. At that moment, before any content
// is asked for, the reader notes who copied: the names the owner's window gives (WM_CLASS, the
// desktop entry in _GTK_APPLICATION_ID or _KDE_NET_WM_DESKTOP_FILE, the app unit of its
// _NET_WM_PID when WM_CLIENT_MACHINE is this host), with those of its client leader (or the
// window it is transient for); when all of them are silent, those of the other windows the same
// X client made, unless that client is the window manager (an XWayland bridge); and the same of
// the active window. Then, while started, it asks the owner for its TARGETS and fetches only the
// contents the memory history uses, only when their announced size (INCR included) fits the
// offer's limits. A change announced meanwhile ends the read at once: its contents may already
// come from the new owner. Every wait on the owner has a deadline, and a transfer left unfinished
// (refused, late or cut short) loses the window it was asked for, so nothing its owner still
// sends can reach a later read. An owner that is slow, huge or gone costs the reader one offer,
// never the main thread. Writes go through QClipboard on the main thread.
//
// Without an X11 display (a pure Wayland session), clipboard history is unavailable.
class XcbClipboard final : public Clipboard {
    Q_OBJECT

public:
    // `display`: the X display to read; $DISPLAY when empty. `processes`: where a process's
    // cgroup is read, /proc/<pid>/cgroup.
    explicit XcbClipboard(std::string display = {}, std::string processes = "/proc",
                          QObject* parent = nullptr);
    ~XcbClipboard() override;

    std::optional<std::string> unavailable() const override;
    void start() override;
    void stop() override;
    std::uint64_t change() const override;
    std::uint64_t write(const std::vector<std::pair<std::string, Bytes>>& contents) override;

    // Whether the reader is connected and sees the owner changes; a test waits for it.
    bool ready() const;

    // How long the reader waits for the owner at each step.
    static constexpr int ownerTimeoutMilliseconds = 2000;
    // The most a TARGETS list may hold (16,384 targets).
    static constexpr std::size_t maxTargetsBytes = 65'536;

private:
    class Reader;
    std::unique_ptr<Reader> reader_;
};

} // namespace kestrune
