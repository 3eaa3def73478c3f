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

    // The seven recommended folders under the given home folder, in their fixed order (the Trash
    // fourth).
    static std::vector<RecommendedFolder> defaults(const std::string& home);
    // defaults() for the current user's home folder.
    static std::vector<RecommendedFolder> current();

    friend bool operator==(const RecommendedFolder&, const RecommendedFolder&) = default;
};

} // namespace kestrune
