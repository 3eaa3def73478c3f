#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The user's well-known folders as xdg-user-dirs records them in user-dirs.dirs.
namespace kestrune::XdgUserDirs {

// The value of one XDG_<NAME>_DIR line: a quoted "$HOME/…" or absolute path. Nullopt when the
// line is missing or not in that form, or names the home folder itself (the user turned it off).
std::optional<std::string> folder(std::string_view contents, std::string_view name,
                                  const std::string& home);

// The download folder from configHome/user-dirs.dirs, else home/Downloads. Reads one small file.
std::string downloadFolder(const std::string& home, const std::string& configHome);

// The documents, desktop and download folders from configHome/user-dirs.dirs, in that order, each
// else home/Documents, home/Desktop or home/Downloads. Reads one small file.
std::vector<std::string> documentFolders(const std::string& home, const std::string& configHome);

// $XDG_CONFIG_HOME when it is absolute, else home/.config.
std::string configHome(const std::string& home);

} // namespace kestrune::XdgUserDirs
