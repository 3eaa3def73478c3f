#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune::ApplicationUnit {

// The application ID of a systemd unit that a desktop started an application in:
// "app[-<launcher>]-<ID>-<random>.scope" or "app[-<launcher>]-<ID>[@<random>].service", with "-"
// inside the ID escaped as "\x2d". Nothing for any other unit.
std::optional<std::string> applicationID(std::string_view unit);

// The application ID of a process from the text of its /proc/<pid>/cgroup: the innermost app unit
// on its path.
std::optional<std::string> applicationIDOfCgroup(std::string_view cgroup);

// The two names of an X11 window's WM_CLASS property, instance then class (each ended by a NUL):
// the empty ones, repeats and those that are not UTF-8 left out.
std::vector<std::string> windowClassNames(std::string_view wmClass);

// The desktop file ID a window names in _GTK_APPLICATION_ID or _KDE_NET_WM_DESKTOP_FILE
// ("org.kde.kate"; a folder and a trailing ".desktop" dropped); nothing for an empty value or one
// that is not UTF-8.
std::optional<std::string> desktopFileID(std::string_view property);

} // namespace kestrune::ApplicationUnit
