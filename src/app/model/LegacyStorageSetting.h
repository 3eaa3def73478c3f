#pragma once

#include "app/model/AppDataLocation.h"
#include "core/platform/Files.h"

#include <optional>
#include <string>

namespace kestrune {

// The former product's storage switch, carried over once into this one's settings.
namespace LegacyStorageSetting {

// The former product's settings file: "Wendle/preferences.json" in $XDG_CONFIG_HOME when it is
// an absolute path, else in the home folder's ".config"; nothing without either.
std::optional<std::string> defaultPath();

// Absent on a first-run build (nothing is read then), without a settings file, without a
// "storageEnabled" key, or when its value is not a Boolean or the file cannot be read or decoded.
std::optional<bool> read(const AppDataLocation& location, const std::optional<std::string>& path,
                         FileSystem& files = FileSystem::real());

} // namespace LegacyStorageSetting

} // namespace kestrune
