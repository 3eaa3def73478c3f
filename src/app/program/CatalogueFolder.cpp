#include "app/program/CatalogueFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace kestrune {

namespace {

// True when `path` lies below `folder`, compared by whole names ("/b/build" holds
// "/b/build/src/app/kestrune", not "/b/build-old/kestrune").
bool isBelow(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const std::filesystem::path relative = path.lexically_normal().lexically_relative(
        folder.lexically_normal());
    return !relative.empty() && *relative.begin() != "..";
}

} // namespace

std::string chooseCatalogueFolder(const CatalogueFolders& folders) {
    if (folders.fromEnvironment) {
        return *folders.fromEnvironment;
    }
    if (folders.buildFolder && isBelow(folders.program, *folders.buildFolder)) {
        return (std::filesystem::path(*folders.buildFolder) / "locale").string();
    }
    return folders.installed;
}

std::string catalogueFolder() {
    CatalogueFolders folders{.installed = KESTRUNE_INSTALLED_LOCALE_FOLDER};
    if (const char* value = std::getenv("KESTRUNE_LOCALE_DIR"); value && *value) {
        folders.fromEnvironment = value;
    }
#ifdef KESTRUNE_BUILD_FOLDER
    // The executable's path is the kernel's, with every link resolved: so is the folder's.
    std::error_code error;
    folders.buildFolder = std::filesystem::weakly_canonical(KESTRUNE_BUILD_FOLDER, error).string();
    folders.program = std::filesystem::read_symlink("/proc/self/exe", error).string();
#endif
    return chooseCatalogueFolder(folders);
}

} // namespace kestrune
