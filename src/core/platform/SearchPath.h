#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// The absolute folders of a colon-separated search path (PATH, XDG_DATA_DIRS), in order. Empty and
// relative entries are left out: they would depend on the folder a process happens to start in.
std::vector<std::string> searchPathFolders(std::string_view searchPath);

} // namespace kestrune
