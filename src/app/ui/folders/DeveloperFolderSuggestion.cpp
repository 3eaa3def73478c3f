#include "app/ui/folders/DeveloperFolderSuggestion.h"

#include "core/platform/Paths.h"

#include <filesystem>
#include <system_error>

namespace kestrune {

std::vector<DeveloperFolderSuggestion>
DeveloperFolderSuggestion::candidates(const std::string& home) {
    struct Candidate {
        const char* title;
        const char* relative;
        const char* detail;
    };
    static constexpr Candidate table[] = {
        {"Caches", ".cache", "Caches across applications; changes reported at folder thresholds"},
        {"Container Data", ".local/share/containers",
         "Podman images and containers; logical size can exceed allocated storage"},
        {"Docker Data", ".local/share/docker",
         "Rootless Docker images and volumes; logical size can exceed allocated storage"},
        {"Cargo", ".cargo", "Rust crates, registry caches, and installed tools"},
        {"npm Cache", ".npm", "Downloaded Node.js packages"},
        {"Maven Repository", ".m2", "Downloaded Java libraries and plugins"},
        {"Gradle", ".gradle", "Gradle caches, wrappers, and daemons"},
        {"Go", "go", "Go module cache and installed tools"},
    };
    std::vector<DeveloperFolderSuggestion> result;
    for (const Candidate& candidate : table) {
        result.push_back(
            {candidate.title, candidate.detail, Paths::appending(home, candidate.relative)});
    }
    for (const char* name : {"Work", "Projects", "Developer", "Code"}) {
        result.push_back({name, "Project folders, dependencies, and build outputs",
                          Paths::appending(home, name)});
    }
    return result;
}

std::vector<DeveloperFolderSuggestion>
DeveloperFolderSuggestion::detected(const std::string& home) {
    std::vector<DeveloperFolderSuggestion> found;
    for (DeveloperFolderSuggestion& candidate : candidates(home)) {
        std::error_code error;
        if (std::filesystem::is_directory(candidate.path, error) && !error) {
            found.push_back(std::move(candidate));
        }
    }
    return found;
}

bool DeveloperFolderSuggestion::covered(const std::vector<FolderGrant>& grants,
                                        const std::string& path) {
    for (const FolderGrant& grant : grants) {
        if (!grant.purposes.contains(FolderPurpose::storage)) {
            continue;
        }
        if (path == grant.path) {
            return true;
        }
        // The root folder is its own prefix: "/" followed by "/" would cover nothing.
        const std::string prefix = grant.path.ends_with('/') ? grant.path : grant.path + "/";
        if (path.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

} // namespace kestrune
