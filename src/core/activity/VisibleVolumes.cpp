/*
 * Filters a mount table down to the paths worth showing as drives. Each mount point must pass a
 * folder test and a hidden-name test before it is added, and a path already collected is skipped.
 */
#include "core/activity/VisibleVolumes.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace kestrune {

namespace {

constexpr std::array<std::string_view, 3> volumeFolders = {"/media/", "/run/media/", "/mnt/"};

bool hasHiddenComponent(std::string_view path) {
    // Looks at the character after each slash: "/media/usb/.cache" is hidden, "/media/my.disk" is
    // not.
    for (std::size_t at = path.find('/'); at != std::string_view::npos;
         at = path.find('/', at + 1)) {
        if (at + 1 < path.size() && path[at + 1] == '.') {
            return true;
        }
    }
    return false;
}

bool isVisibleVolume(std::string_view path) {
    const bool inVolumeFolder =
        std::any_of(volumeFolders.begin(), volumeFolders.end(), [path](std::string_view folder) {
            // The folders' trailing slash keeps "/mnt2/disk" from matching "/mnt/", and the search
            // for a character other than a slash rejects "/mnt//".
            return path.size() > folder.size() && path.starts_with(folder) &&
                   path.find_first_not_of('/', folder.size()) != std::string_view::npos;
        });
    return inVolumeFolder && !hasHiddenComponent(path);
}

} // namespace

std::vector<std::string> visibleVolumePaths(const std::vector<MountEntry>& mounts) {
    std::vector<std::string> paths;
    for (const MountEntry& mount : mounts) {
        if (isVisibleVolume(mount.mountPoint) &&
            std::find(paths.begin(), paths.end(), mount.mountPoint) == paths.end()) {
            paths.push_back(mount.mountPoint);
        }
    }
    return paths;
}

} // namespace kestrune
