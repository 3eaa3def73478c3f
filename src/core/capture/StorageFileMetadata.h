#pragma once

#include "core/platform/Date.h"
#include "core/platform/FileTree.h"

#include <cstdint>
#include <string_view>

namespace kestrune {

// The status of one path itself, as lstat reads it: a symbolic link is reported as a link, not as
// its target.
class StorageFileMetadata {
public:
    // Throws StorageMeasurementError(unreadable) when the path is empty or its status cannot be
    // read.
    static StorageFileMetadata read(std::string_view path,
                                    FileTreeSystem& system = FileTreeSystem::real());

    explicit StorageFileMetadata(const TreeEntryStatus& status, bool dataless = false)
        : status_(status), dataless_(dataless) {}

    bool isDirectory() const { return status_.isDirectory(); }
    bool isSymlink() const { return status_.isSymlink(); }
    bool isRegular() const { return status_.isRegular(); }
    // A cloud-only file or folder: its contents are not on the disk, and reading them would
    // download them.
    bool isDataless() const { return dataless_; }
    // Negative sizes, which only a broken file system reports, count as 0.
    std::int64_t size() const;
    // Allocated bytes: 512-byte blocks × 512, saturating, negative counts as 0.
    std::int64_t allocatedBytes() const;
    Date modified() const;

    const TreeEntryStatus& status() const { return status_; }

private:
    TreeEntryStatus status_;
    bool dataless_ = false;
};

} // namespace kestrune
