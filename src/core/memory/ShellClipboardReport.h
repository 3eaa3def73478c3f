#pragma once

#include "core/memory/ApplicationUnit.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// What the desktop shell's extension said when the clipboard's owner changed: what kind of
// source took it, and who had the focus then. On GNOME under XWayland, a Wayland application's
// copy reaches X11 through the compositor's own window, which names nothing; the shell's report
// is then the only word on who copied.
struct ShellClipboardReport {
    // "wayland", "x11", "memory" (the shell itself or an extension), "none" (cleared) or
    // "other:<type>".
    std::string sourceKind;
    // The focused application's desktop file ID, or "window:N" for a window without an entry.
    std::string focusAppId;
    // The focused window's Wayland app_id or X11 class, and its GTK application ID.
    std::string wmClass;
    std::string gtkApplicationId;
    bool focusIsX11 = false;
    // CLOCK_MONOTONIC, in microseconds, when the owner changed.
    std::int64_t monotonicMicroseconds = 0;

    friend bool operator==(const ShellClipboardReport&, const ShellClipboardReport&) = default;
};

// A report kept for matching, with whether a copy has taken it already.
struct HeldShellReport {
    ShellClipboardReport report;
    bool used = false;
};

namespace ShellClipboardNaming {

// The compositor tells the shell of a new owner before XWayland tells the X11 reader, so a
// copy's report is stamped a little before the copy is seen. A report older than this (two
// seconds, far above a busy shell's delay, far below the pace of a person's copies) belongs to an
// earlier copy.
inline constexpr std::int64_t maxAgeMicroseconds = 2'000'000;
// How long the reader waits for a report that has not arrived (the bus may be slower than
// XWayland), and how far after the copy a report may be stamped: the shell's handler can run
// just after the compositor has passed the copy on.
inline constexpr std::int64_t waitMicroseconds = 300'000;
// Longer names name no application, as on X11.
inline constexpr std::size_t maxNameBytes = 1'024;

// CLOCK_MONOTONIC now, in microseconds: the clock the shell stamps its reports with.
std::int64_t monotonicMicroseconds();

// The index of the report that decides a copy the reader saw at `seenMicroseconds`: the newest
// stamped in the time before it, else the oldest stamped shortly after; nothing when that one
// is used already (the copy's own report has not come yet) or none is in time.
std::optional<std::size_t> matching(const std::vector<HeldShellReport>& reports,
                                    std::int64_t seenMicroseconds);

// The names of the application that had the focus, in the shape the clipboard readers hand on:
// its desktop entry's ID (without ".desktop"; not "window:N"), else the window's GTK application
// ID, else its app_id or class; the others as aliases, so that an exclusion of any of them holds.
ApplicationNames focusNames(const ShellClipboardReport& report);

// The application a report names as its copy's source: the focus, for a Wayland client's copy
// (which needs the focus to set the clipboard), unless it is a terminal, where any command run in
// it may have copied. Nothing for every other kind of source, or when the report contradicts
// itself (a Wayland source with an X11 window focused).
ApplicationNames sourceNames(const ShellClipboardReport& report,
                             const std::function<bool(const ApplicationNames&)>& terminal);

// The application in front as the X11 reader saw it, with the names of the report's focus added:
// either may keep a copy out.
ApplicationNames inFront(ApplicationNames x11Active, const ApplicationNames& focus);

} // namespace ShellClipboardNaming

} // namespace kestrune
