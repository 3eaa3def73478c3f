#pragma once

#include <optional>
#include <string>
#include <string_view>

// The user's well-known folders as xdg-user-dirs records them in user-dirs.dirs.
namespace kestrune::XdgUserDirs {

// The value of one XDG_<NAME>_DIR line: a quoted "$HOME/…" or absolute path. Nullopt when the
// line is missing or not in that form, or names the home folder itself (the user turned it off).
std::optional<std::string> folder(std::string_view contents, std::string_view name,
                                  const std::string& home);

// The download folder from configHome/user-dirs.dirs, else home/Downloads. Reads one small file.
std::string downloadFolder(const std::string& home, const std::string& configHome);

} // namespace kestrune::XdgUserDirs
