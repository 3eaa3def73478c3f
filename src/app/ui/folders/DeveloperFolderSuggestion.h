#pragma once

#include "app/access/FolderGrant.h"

#include <string>
#include <vector>

namespace kestrune {

// A well-known place under the home folder where developers keep large, fast-changing data,
// offered as a storage folder to monitor.
struct DeveloperFolderSuggestion {
    // In the reader's language, but for product and folder names.
    std::string title;
    // One line on what the place holds, in the reader's language.
    std::string detail;
    // The absolute folder; also the suggestion's identity.
    std::string path;

    const std::string& id() const { return path; }

    // The candidates under `home`, in their fixed order. Touches no files.
    static std::vector<DeveloperFolderSuggestion> candidates(const std::string& home);
    // The candidates that exist as folders (symbolic links followed). Blocks on the file system:
    // call it from BackgroundWork. A candidate that cannot be examined is left out.
    static std::vector<DeveloperFolderSuggestion> detected(const std::string& home);
    // Whether a grant tracking storage covers `path`: the grant's folder itself or anything below
    // it, compared as plain strings. A grant of "/" covers every absolute path.
    static bool covered(const std::vector<FolderGrant>& grants, const std::string& path);

    friend bool operator==(const DeveloperFolderSuggestion&,
                           const DeveloperFolderSuggestion&) = default;
};

} // namespace kestrune
