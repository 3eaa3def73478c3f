#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// The names one application goes by, as its windows give them.
struct ApplicationNames {
    // What identifies it: an application ID (of its app unit, or of the desktop entry a window
    // names), else the class of its WM_CLASS. Absent when nothing names it.
    std::optional<std::string> id;
    // The name it is shown by.
    std::optional<std::string> name;
    // Every other name it goes by: an exclusion of any of them holds.
    std::vector<std::string> aliases;
    // Whether `id` is an application ID, whose desktop entry names it.
    bool entry = false;

    bool known() const { return id.has_value(); }
    friend bool operator==(const ApplicationNames&, const ApplicationNames&) = default;
};

// What one X11 window says about the application it belongs to: the values of its properties as
// the X server gave them, each absent when the window has none, and the application ID of its
// process's app unit when that process is known to run on this machine.
struct WindowProperties {
    std::optional<std::string> wmClass;
    std::optional<std::string> gtkApplicationID;
    std::optional<std::string> kdeDesktopFile;
    std::optional<std::string> unit;
};

} // namespace kestrune

namespace kestrune::ApplicationUnit {

// The application ID of a systemd unit that a desktop started an application in:
// "app[-<launcher>]-<ID>-<random>.scope" or "app[-<launcher>]-<ID>[@<random>].service", with "-"
// inside the ID escaped as "\x2d". Nothing for any other unit, or for an ID that is not UTF-8.
std::optional<std::string> applicationID(std::string_view unit);

// The application ID of a process from the text of its /proc/<pid>/cgroup: the innermost app unit
// on its path.
std::optional<std::string> applicationIDOfCgroup(std::string_view cgroup);

// The two names of an X11 window's WM_CLASS property, instance then class (each ended by a NUL):
// the empty ones, repeats and those that are not UTF-8 left out.
std::vector<std::string> windowClassNames(std::string_view wmClass);

// The desktop file ID a window names in _KDE_NET_WM_DESKTOP_FILE ("org.kde.kate"; a folder and a
// trailing ".desktop" dropped); nothing for an empty value or one that is not UTF-8.
std::optional<std::string> desktopFileID(std::string_view property);

// The application ID a window names in _GTK_APPLICATION_ID, whole ("com.bitwarden.desktop" is
// an ID, not a file); nothing for an empty value or one that is not UTF-8.
std::optional<std::string> gtkApplicationID(std::string_view property);

// The names of the application some windows belong to, the window that tells most first (the
// clipboard's owner, then its client leader): the application IDs of app units, then those of
// _GTK_APPLICATION_ID, then of _KDE_NET_WM_DESKTOP_FILE, then the classes and instances of
// WM_CLASS, each once. The first of them identifies it; the shown name is left to the caller.
ApplicationNames applicationNames(const std::vector<WindowProperties>& windows);

// Whether `entry`, one entry of a list of applications, names the application called `name`.
// Both are compared ignoring case, in every form: as given and without a trailing ".desktop", a
// path by its file name. A reverse-DNS ID ("org.keepassxc.KeePassXC") matches only whole; an
// entry that is a plain name ("KeePassXC") also matches the last part of an ID.
bool entryNames(std::string_view entry, std::string_view name);

// The items of an X11 property of format 32 (a list of atoms, windows or numbers) as the X
// library hands them over, in the host's byte order; a partial item at the end is left out.
std::vector<std::uint32_t> propertyWords(std::string_view value);

// Whether a window's WM_CLIENT_MACHINE names this host: only then does its _NET_WM_PID name a
// process here. Ignores case; an empty name matches nothing.
bool onThisMachine(std::string_view clientMachine, std::string_view hostName);

} // namespace kestrune::ApplicationUnit
