#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// The text of one sysfs attribute file without surrounding white space, or none when it is
// missing, unreadable (drivers fail reads of what they cannot tell) or longer than a page.
std::optional<std::string> readSysfsAttribute(const std::string& path);

// The entry names of a sysfs class folder in byte order; none listed when it cannot be read.
std::vector<std::string> sysfsEntries(const std::string& folder);

} // namespace kestrune
