#pragma once

#include "core/capture/StorageMeasurementFailure.h"
#include "core/journal/FolderSize.h"
#include "core/platform/FileTree.h"
#include "core/platform/ReadAheadFileTree.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrune {

// The measurement of one folder tree, one entry per step, so that a driver can stop between any
// two steps (the end of a slice, a pause, the end of a capture) and go on later with the same
// object. It adds up the logical and allocated sizes of the regular files into the root's
// FolderSize, with a breakdown per child folder, and records the FolderSize of every subfolder it
// completes. It never reads a clock: time limits and cancellation belong to its drivers. The walk
// runs ahead of the steps on a thread of its own (ReadAheadFileTree), so that it goes on while a
// driver pauses between them.
//
// Not safe for concurrent use: one driver steps it at a time. Destroying it closes the walk.
class StorageTraversal {
public:
    // At most this many completed subfolders are kept; later completions are not recorded.
    static constexpr std::size_t completedSizesLimit = 50'000;

    // A traversal of `path` after its symbolic links are resolved and it is standardised. Nothing
    // when that folder's status cannot be read or it is not a folder; drivers then report
    // `unavailable`. entryLimit is kept as given: the most entries below the root the walk may
    // visit.
    static std::unique_ptr<StorageTraversal> make(std::string_view path, std::int64_t entryLimit,
                                                  FileTreeSystem& system = FileTreeSystem::real());

    ~StorageTraversal();
    StorageTraversal(const StorageTraversal&) = delete;
    StorageTraversal& operator=(const StorageTraversal&) = delete;

    // Consumes one entry of the walk. Nothing while the walk goes on; a result once it ends:
    // the root's FolderSize when it completed and every entry could be read, else `unreadable`,
    // `entryLimit` (at the first entry beyond the limit, which is not processed) or
    // `cloudBacked`. A result is final: the driver must not step again.
    std::optional<StorageMeasurementResult> step();

    // Lets go of the walk's open folders until the next step, which opens them again; a walk
    // kept between slices holds no descriptors.
    void closeDescriptors() { tree_->closeDescriptors(); }

    const std::string& rootPath() const { return rootPath_; }
    std::int64_t entryLimit() const { return entryLimit_; }
    // Entries below the root visited so far: every entry once, an unreadable folder twice (its
    // visit and the report that it cannot be read); the root and the visits that leave a folder
    // are not counted.
    std::int64_t count() const { return count_; }
    // Path → size of each completed subfolder (the root excluded), also after a failure.
    const std::map<std::string, FolderSize>& completedSizes() const { return completedSizes_; }

private:
    struct Directory;

    StorageTraversal(std::unique_ptr<ReadAheadFileTree> tree, std::string rootPath,
                     std::int64_t entryLimit);
    std::optional<StorageMeasurementResult> leaveDirectory();

    std::unique_ptr<ReadAheadFileTree> tree_;
    std::string rootPath_;
    std::int64_t entryLimit_;
    // Folders entered and not yet left, outermost (the root) first.
    std::vector<Directory> stack_;
    // Name and logical size of each regular file directly in the root, in the order listed: a
    // map kept sorted as a root of 200,000 files was listed cost the walk a tenth of its time.
    std::vector<std::pair<std::string, std::int64_t>> directFileSizes_;
    bool readFailed_ = false;
    std::int64_t count_ = 0;
    std::map<std::string, FolderSize> completedSizes_;
};

} // namespace kestrune
