#pragma once

#include "core/capture/StorageMeasurement.h"
#include "core/platform/Clock.h"
#include "core/platform/FileTree.h"

#include <cstdint>
#include <map>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// The direct entries of one storage root, read one level deep: what a folder report records of
// its files, and the child folders it has measured.
struct FolderListing {
    // A root with more direct entries fails with `entryLimit`.
    static constexpr std::int64_t entryLimit = 100'000;
    // An entry that arrives later than this after the start fails with `timeLimit`. Both limits
    // are the listing's own, whatever budget the caller has.
    static constexpr double secondsLimit = 3.0;

    // The root: symbolic links resolved, standardised.
    std::string rootPath;
    // When the listing started, on the clock's continuous time.
    double startedAt = 0;
    // One item per child folder, in listing order.
    std::vector<StorageMeasurementItem> folders;
    // Logical size of each regular file, by name.
    std::map<std::string, std::int64_t> directFileSizes;
    // Direct entries of every kind; a ".DS_Store" inside a ".Trash" root is not counted. For the
    // XDG Trash, which always holds its "files" and "info" folders, the entries of its "files"
    // folder: what lies in the Trash (0 without that folder).
    std::int64_t itemCount = 0;
    std::int64_t directFileBytes = 0;
    std::int64_t directAllocatedBytes = 0;

    // Reads the root without following links below it, one status read per entry; child folders
    // are not entered (but for the XDG Trash's "files" folder, one level deep, within the same
    // limits), symbolic links are counted and never followed. An entry that vanishes
    // between the listing and its status read is skipped. Throws StorageMeasurementError:
    // `unreadable` when the root's status or an entry's cannot be read or the listing fails,
    // `unavailable` when the root is not a folder, `cloudBacked` for a cloud-only root (which is
    // then not listed), `entryLimit`, `timeLimit`, or `cancelled` once stop is requested.
    static FolderListing read(std::string_view path, std::stop_token stop = {},
                              const Clock& clock = systemClock(),
                              FileTreeSystem& system = FileTreeSystem::real());
};

} // namespace kestrune
