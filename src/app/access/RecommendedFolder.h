#pragma once

#include "app/access/FolderPurpose.h"

#include <string>
#include <vector>

namespace kestrune {

// A folder the system proposes to the user.
struct RecommendedFolder {
    std::string title;
    FolderPurpose purpose;
    std::string path;

    // The recommended folders under the given home folder, in their fixed order: the Linux places
    // that hold applications, downloads, the Trash and background items, two where Linux keeps
    // one kind in two places. The download folder is read from the user's XDG user-dirs file.
    static std::vector<RecommendedFolder> defaults(const std::string& home);
    // defaults() for the current user's home folder. Reads a file: never on the main thread
    // (FolderAccess::recommendedFolders() holds what was read).
    static std::vector<RecommendedFolder> current();

    friend bool operator==(const RecommendedFolder&, const RecommendedFolder&) = default;
};

} // namespace kestrune
