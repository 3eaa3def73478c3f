/*
 * Provides folder access in which starting only asks the probe whether the folder opens, so there
 * is nothing for stopping to close.
 */
#include "app/access/BookmarkOperations.h"

#include "app/platform/Bookmarks.h"
#include "app/platform/FolderProbe.h"
#include "core/platform/Error.h"

namespace kestrune {

// The start function holds a reference to probe, so the probe must outlive every copy of the
// returned operations.
BookmarkOperations BookmarkOperations::direct(const FolderProbe& probe) {
    return {
        .create = [](const std::string& path) { return Bookmarks::make(path); },
        .resolve =
            [](const Bytes& bookmark) {
                auto path = Bookmarks::resolve(bookmark);
                if (!path) {
                    throw Error("The saved folder access is not a folder bookmark.");
                }
                return Resolved{*path, false};
            },
        .start = [&probe](const std::string& path) { return probe.openError(path) == 0; },
        .stop = [](const std::string&) {},
    };
}

} // namespace kestrune
