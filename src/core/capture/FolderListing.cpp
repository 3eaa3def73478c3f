/*
 * Lists the direct children of one folder: child folders become items with their modification
 * time, and files are summed and kept by name. The root is resolved and checked first, then a
 * single walk visits its entries and skips the contents of child folders. The exception is an XDG
 * Trash, whose "files" folder is entered to count what was thrown away. Limits, cancellation and
 * read errors end in a StorageMeasurementError, so no partial sums are returned.
 */
#include "core/capture/FolderListing.h"

#include "core/capture/StorageFileMetadata.h"
#include "core/capture/StorageMeasurementFailure.h"
#include "core/platform/Checked.h"
#include "core/platform/Paths.h"
#include "core/platform/TrashFolder.h"

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

namespace kestrune {

namespace {

[[noreturn]] void fail(StorageMeasurementFailure failure) {
    throw StorageMeasurementError(failure);
}

} // namespace

FolderListing FolderListing::read(std::string_view path, std::stop_token stop, const Clock& clock,
                                  FileTreeSystem& system) {
    using Visit = FileTree::Visit;
    FolderListing listing;
    // Resolved once at the start, so the checks, the walk and the trash tests all use the same
    // path.
    listing.rootPath = Paths::resolvingSymlinks(path);
    listing.startedAt = clock.continuousNow();

    const StorageFileMetadata root = StorageFileMetadata::read(listing.rootPath, system);
    if (!root.isDirectory()) {
        fail(StorageMeasurementFailure::unavailable);
    }
    // Comes before the tree is opened, so a dataless folder is refused without walking it.
    if (root.isDataless()) {
        fail(StorageMeasurementFailure::cloudBacked);
    }
    const std::unique_ptr<FileTree> tree = FileTree::open(listing.rootPath, system);
    if (!tree) {
        fail(StorageMeasurementFailure::unavailable);
    }

    const bool inTrash = Paths::isTrashFolder(listing.rootPath);
    const bool countTrashedFiles = Paths::isXdgTrash(listing.rootPath);
    std::int64_t trashedItems = 0;
    // Gathered as a list and turned into the map at the end: sorted once, the map is built in
    // linear time instead of a search per file.
    std::vector<std::pair<std::string, std::int64_t>> files;
    bool readFailed = false;
    std::int64_t visited = 0;
    while (const FileTree::Entry* entry = tree->next()) {
        if (entry->level == 0) {
            // The root's own visits; a listing that fails ends the walk after this one.
            readFailed = readFailed || entry->visit == Visit::unreadableDirectory;
            continue;
        }
        // Compared before counting, so exactly entryLimit entries are accepted and the next one
        // fails. Entries inside the Trash's "files" and those ignored below count too.
        if (visited >= entryLimit) {
            fail(StorageMeasurementFailure::entryLimit);
        }
        if (clock.continuousNow() - listing.startedAt > secondsLimit) {
            fail(StorageMeasurementFailure::timeLimit);
        }
        if (stop.stop_requested()) {
            fail(StorageMeasurementFailure::cancelled);
        }
        ++visited;
        if (entry->level > 1 || entry->visit == Visit::directoryEnd ||
            entry->visit == Visit::unreadableDirectory) {
            // Inside, or leaving, the one folder entered: the XDG Trash's "files".
            readFailed = readFailed || entry->visit == Visit::unreadableDirectory;
            // The contents of a trashed folder do not matter for the count, so the walk goes no
            // deeper.
            if (entry->visit == Visit::directory) {
                tree->skip();
            }
            // Level 2 holds the direct children of "files". A name that is gone by now is not
            // counted.
            if (entry->level == 2 && !(entry->visit == Visit::noStatus && entry->error == ENOENT)) {
                ++trashedItems;
            }
            continue;
        }
        // Left out before itemCount and the sums, so a trash folder holding nothing else has no
        // items.
        if (inTrash && entry->name == ".DS_Store") {
            if (entry->visit == Visit::directory) {
                tree->skip();
            }
            continue;
        }
        if (entry->visit == Visit::noStatus) {
            // Gone since the listing named it: nothing is left to report.
            if (entry->error == ENOENT) {
                continue;
            }
            // Any other missing status leaves a size unknown, and the sums would be too small
            // without saying so.
            fail(StorageMeasurementFailure::unreadable);
        }
        ++listing.itemCount;
        switch (entry->visit) {
        case Visit::directory:
        case Visit::cycle: {
            // A cycle is skipped even when it is named "files". The folder entered is still
            // recorded as an item like its siblings.
            if (!(countTrashedFiles && entry->visit == Visit::directory &&
                  entry->name == "files")) {
                tree->skip();
            }
            const StorageFileMetadata metadata(*entry->status);
            listing.folders.push_back(
                StorageMeasurementItem::directory(entry->path, metadata.modified()));
            break;
        }
        case Visit::file: {
            const StorageFileMetadata metadata(*entry->status);
            files.emplace_back(entry->name, metadata.size());
            listing.directFileBytes = Checked::add(listing.directFileBytes, metadata.size());
            listing.directAllocatedBytes =
                Checked::add(listing.directAllocatedBytes, metadata.allocatedBytes());
            break;
        }
        default:
            // Symbolic links and special files are counted, never measured.
            break;
        }
    }
    // An unreadable folder is only noted during the walk; the failure is raised here, before the
    // gathered values can be returned.
    if (readFailed) {
        fail(StorageMeasurementFailure::unreadable);
    }
    // Replaces the count of the Trash's own folders: one holding just an empty "files" and an
    // empty "info" has 0 items, not 2.
    if (countTrashedFiles) {
        listing.itemCount = trashedItems;
    }
    std::ranges::sort(files, {}, &std::pair<std::string, std::int64_t>::first);
    for (auto& [name, size] : files) {
        // The end is a good hint only because the names arrive in ascending order.
        listing.directFileSizes.emplace_hint(listing.directFileSizes.end(), std::move(name), size);
    }
    return listing;
}

} // namespace kestrune
