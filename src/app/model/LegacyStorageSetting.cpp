/*
 * Locates the former product's settings file and takes one Boolean from it. A missing or damaged
 * file ends as an absent value, not as an exception, so the caller has a single case to handle.
 */
#include "app/model/LegacyStorageSetting.h"

#include "core/platform/Paths.h"
#include "core/platform/PreferencesFile.h"

#include <cstdlib>
#include <exception>

namespace kestrune::LegacyStorageSetting {

std::optional<std::string> defaultPath() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // A relative or empty value is passed over: with XDG_CONFIG_HOME=conf and HOME=/home/user the
    // path falls under /home/user/.config.
    if (configHome != nullptr && configHome[0] == '/') {
        return Paths::appending(configHome, "Wendle/preferences.json");
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return Paths::appending(home, ".config/Wendle/preferences.json");
    }
    return std::nullopt;
}

std::optional<bool> read(const AppDataLocation& location, const std::optional<std::string>& path,
                         FileSystem& files) {
    if (location.isFirstRunBuild() || !path) {
        return std::nullopt;
    }
    try {
        const Bytes bytes = Files::readFile(*path, files);
        const PreferenceValues values = PreferencesFile::decode(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        const auto found = values.find("storageEnabled");
        if (found != values.end()) {
            // get_if gives null for another type, so a number or the text "true" ends as absent,
            // where std::get would throw.
            if (const bool* enabled = std::get_if<bool>(&found->second.value)) {
                return *enabled;
            }
        }
    } catch (const std::exception&) {
        // No file, an unreadable one or one that does not decode: the switch counts as absent.
    }
    return std::nullopt;
}

} // namespace kestrune::LegacyStorageSetting
