#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrune::ApplicationUnit {

// The application ID of a systemd unit that a desktop started an application in:
// "app[-<launcher>]-<ID>-<random>.scope" or "app[-<launcher>]-<ID>[@<random>].service", with "-"
// inside the ID escaped as "\x2d". Nothing for any other unit.
std::optional<std::string> applicationID(std::string_view unit);

// The application ID of a process from the text of its /proc/<pid>/cgroup: the innermost app unit
// on its path.
std::optional<std::string> applicationIDOfCgroup(std::string_view cgroup);

} // namespace kestrune::ApplicationUnit
