/*
 * Splits a colon-separated search path in one pass from left to right, keeping repeated folders.
 */
#include "core/platform/SearchPath.h"

namespace kestrune {

std::vector<std::string> searchPathFolders(std::string_view searchPath) {
    std::vector<std::string> folders;
    std::size_t start = 0;
    while (start <= searchPath.size()) {
        std::size_t end = searchPath.find(':', start);
        if (end == std::string_view::npos) {
            end = searchPath.size();
        }
        const std::string_view folder = searchPath.substr(start, end - start);
        if (!folder.empty() && folder.front() == '/') {
            folders.emplace_back(folder);
        }
        // After the last entry end equals the size, so start moves past it and the loop ends.
        start = end + 1;
    }
    return folders;
}

} // namespace kestrune
