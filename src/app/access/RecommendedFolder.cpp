#include "app/access/RecommendedFolder.h"

#include "core/platform/Paths.h"

namespace kestrune {

std::vector<RecommendedFolder> RecommendedFolder::defaults(const std::string& home) {
    const auto inHome = [&](std::string_view relative) { return Paths::appending(home, relative); };
    return {
        {"Applications", FolderPurpose::applications, "/Applications"},
        {"Downloads", FolderPurpose::storage, inHome("Downloads")},
        {"Developer", FolderPurpose::storage, inHome("Library/Developer")},
        {"Trash", FolderPurpose::storage, inHome(".Trash")},
        {"Your background agents", FolderPurpose::launchAgents, inHome("Library/LaunchAgents")},
        {"System background agents", FolderPurpose::launchAgents, "/Library/LaunchAgents"},
        {"System background daemons", FolderPurpose::launchDaemons, "/Library/LaunchDaemons"},
    };
}

std::vector<RecommendedFolder> RecommendedFolder::current() {
    return defaults(Paths::home());
}

} // namespace kestrune
