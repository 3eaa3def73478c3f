/*
 * Builds a fixed list of well-known developer folders under a home folder, narrows it to those
 * present on disk, and tests whether a path already lies within a folder granted for storage. The
 * full list is string work alone; the narrowing starts from it and asks the file system about each
 * entry, keeping the order. The coverage test is separate and uses just the grants and path it is
 * given. No state is kept between calls.
 */
#include "app/ui/folders/DeveloperFolderSuggestion.h"

#include "core/platform/Paths.h"
#include "core/platform/Translate.h"

#include <filesystem>
#include <system_error>

namespace kestrune {

std::vector<DeveloperFolderSuggestion>
DeveloperFolderSuggestion::candidates(const std::string& home) {
    // Plain pointers let the table be constexpr; the text is looked up with translate() on each
    // call, not once when the table is made.
    struct Candidate {
        const char* title;
        const char* relative;
        const char* detail;
    };
    // Product names (Cargo, Gradle, Go) stay as they are; the rest is read in the reader's
    // language.
    static constexpr Candidate table[] = {
        {translatable("Caches"), ".cache",
         translatable("Caches across applications; changes reported at folder thresholds")},
        {translatable("Container Data"), ".local/share/containers",
         translatable("Podman images and containers; logical size can exceed allocated storage")},
        {translatable("Docker Data"), ".local/share/docker",
         translatable("Rootless Docker images and volumes; logical size can exceed allocated "
                      "storage")},
        {"Cargo", ".cargo", translatable("Rust crates, registry caches, and installed tools")},
        {translatable("npm Cache"), ".npm", translatable("Downloaded Node.js packages")},
        {translatable("Maven Repository"), ".m2",
         translatable("Downloaded Java libraries and plugins")},
        {"Gradle", ".gradle", translatable("Gradle caches, wrappers, and daemons")},
        {"Go", "go", translatable("Go module cache and installed tools")},
    };
    std::vector<DeveloperFolderSuggestion> result;
    for (const Candidate& candidate : table) {
        result.push_back({translate(candidate.title), translate(candidate.detail),
                          Paths::appending(home, candidate.relative)});
    }
    // Titled by the folders' own names.
    for (const char* name : {"Work", "Projects", "Developer", "Code"}) {
        result.push_back({name, translate("Project folders, dependencies, and build outputs"),
                          Paths::appending(home, name)});
    }
    return result;
}

std::vector<DeveloperFolderSuggestion>
DeveloperFolderSuggestion::detected(const std::string& home) {
    std::vector<DeveloperFolderSuggestion> found;
    for (DeveloperFolderSuggestion& candidate : candidates(home)) {
        std::error_code error;
        // With an error_code the check reports failure through `error` instead of throwing, so one
        // unreadable entry does not end the loop.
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
        // The closing slash keeps siblings apart: a grant of "/home/a/go" gives "/home/a/go/",
        // which matches "/home/a/go/pkg" but not "/home/a/gopher".
        if (path.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

} // namespace kestrune
