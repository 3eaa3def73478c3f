#pragma once

#include "app/platform/Clipboard.h"
#include "core/memory/ApplicationUnit.h"

#include <chrono>
#include <memory>

namespace kestrune {

class ShellClipboardReports;

// The X11 CLIPBOARD selection, read on a thread of its own over an xcb connection of its own:
// XFixes announces each new owner, which counts as a change. At that moment, before any content
// is asked for, the reader notes who copied: the names of the owner's whole X client count
// together (WM_CLASS, the desktop entry in _GTK_APPLICATION_ID or _KDE_NET_WM_DESKTOP_FILE, the
// app unit of its _NET_WM_PID when WM_CLIENT_MACHINE is this host), read from the owner window,
// its client leader, the window it is transient for and every other top-level window the same
// client made, unless that client is the window manager (an XWayland bridge), within a time limit;
// and, only to keep a copy out, the names of the active window. Then, while started, it asks the
// owner for its TARGETS and fetches only the
// contents the memory history uses, only when their announced size (INCR included) fits the
// offer's limits. A change announced meanwhile ends the read at once: its contents may already
// come from the new owner. Every wait on the owner has a deadline, and a transfer left unfinished
// (refused, late or cut short) loses the window it was asked for, so nothing its owner still
// sends can reach a later read. An owner that is slow, huge or gone costs the reader one offer,
// never the main thread. Writes go through QClipboard on the main thread.
//
// Where data-control reads the clipboard beside XWayland, the reader watches the owners only
// (watchOwnersOnly): it reads who copied and the TARGETS, never a content, and offers nothing;
// the Wayland reader asks for it with ownerNow().
//
// A copy the window manager owns (under GNOME, mutter passing on a Wayland application's copy) is
// named by the desktop shell's report of it, when given ShellClipboardReports: the reader waits
// for that report on its own thread, briefly.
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

    // What the X11 clipboard's newest owner showed, without its contents.
    struct Owner {
        // The reader's change number of it.
        std::uint64_t change = 0;
        // False when the reader did not answer in time: who owns it is not known.
        bool answered = true;
        // Whether an X11 application owns it: neither nobody nor the window manager (an XWayland
        // bridge passing a Wayland copy on).
        bool application = false;
        std::vector<std::string> types;
        ApplicationNames names;
    };

    // Where the shell's reports of the clipboard's owners are found, for the copies the window
    // manager owns; none by default. `reports` outlives the reader.
    void nameBridgedCopiesBy(ShellClipboardReports* reports);

    // Whether started means watching the owners only, never reading a content; set before
    // start().
    void watchOwnersOnly(bool ownersOnly);
    // While started to watch the owners only, the newest owner once every change announced
    // before the call has been read, waiting at most `wait`; absent otherwise. Any thread.
    std::optional<Owner> ownerNow(std::chrono::milliseconds wait) const;

    // How long the reader waits for the owner at each step.
    static constexpr int ownerTimeoutMilliseconds = 2000;
    // How long the windows of an owner's client are read; those past it are left unread, and the
    // owner then counts as named by nothing.
    static constexpr int namingMilliseconds = 1000;
    // The most a TARGETS list may hold (16,384 targets).
    static constexpr std::size_t maxTargetsBytes = 65'536;

private:
    // Emits the offers the reader has read; the reader's queued call to it only wakes the main
    // thread.
    Q_INVOKABLE void deliverOffers();

    class Reader;
    std::unique_ptr<Reader> reader_;
};

} // namespace kestrune
