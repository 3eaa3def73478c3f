/*
 * Both tests compare path text with a location worked out anew on each call; only isXdgTrash also
 * tries that location with its links resolved.
 */
#include "core/platform/TrashFolder.h"

#include "core/platform/Paths.h"

namespace kestrune::Paths {

std::string trashFolder() {
    return appending(dataHome(), "Trash");
}

bool isTrashFolder(std::string_view path) {
    return lastComponent(path) == ".Trash" || standardized(path) == trashFolder();
}

bool isXdgTrash(std::string_view path) {
    const std::string trash = trashFolder();
    const std::string given = standardized(path);
    return given == trash || given == resolvingSymlinks(trash);
}

} // namespace kestrune::Paths
