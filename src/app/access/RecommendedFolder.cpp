/*
 * Builds the fixed list of folders offered to the user from one home path. The per-user entries
 * hang off two bases, data and config, which the environment can move; the system-wide entries are
 * literal absolute paths. current() only supplies the home folder, while defaults() does the work
 * and takes home as a parameter.
 */
#include "app/access/RecommendedFolder.h"

#include "core/platform/Paths.h"
#include "core/platform/Translate.h"
#include "core/platform/XdgUserDirs.h"

#include <cstdlib>

namespace kestrune {

std::vector<RecommendedFolder> RecommendedFolder::defaults(const std::string& home) {
    const auto inHome = [&](std::string_view relative) { return Paths::appending(home, relative); };
    // The XDG base folders, as the environment sets them, else under the given home.
    const auto base = [&](const char* variable, std::string_view fallback) {
        // An unset, empty or relative value falls back to the folder under home: "data" is passed
        // over, "/mnt/data" is used.
        const char* value = std::getenv(variable);
        return value != nullptr && value[0] == '/' ? Paths::standardized(value) : inHome(fallback);
    };
    const std::string dataHome = base("XDG_DATA_HOME", ".local/share");
    // Also passed to the download lookup below, so that entry follows a moved config folder too.
    const std::string configHome = base("XDG_CONFIG_HOME", ".config");
    // Linux keeps no developer data folder of its own, so that entry has no place here.
    return {
        {translate("Applications"), FolderPurpose::applications, "/usr/share/applications"},
        {translate("Your applications"), FolderPurpose::applications,
         Paths::appending(dataHome, "applications")},
        {translate("Downloads"), FolderPurpose::storage,
         XdgUserDirs::downloadFolder(home, configHome)},
        {translate("Trash"), FolderPurpose::storage, Paths::appending(dataHome, "Trash")},
        {translate("Your background agents"), FolderPurpose::launchAgents,
         Paths::appending(configHome, "autostart")},
        {translate("Your user services"), FolderPurpose::launchAgents,
         Paths::appending(configHome, "systemd/user")},
        {translate("System background agents"), FolderPurpose::launchAgents, "/etc/xdg/autostart"},
        {translate("System background daemons"), FolderPurpose::launchDaemons,
         "/etc/systemd/system"},
    };
}

std::vector<RecommendedFolder> RecommendedFolder::current() {
    return defaults(Paths::home());
}

} // namespace kestrune
