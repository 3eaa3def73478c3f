#include "core/capture/StorageTraversal.h"

#include "core/platform/Checked.h"
#include "core/platform/Paths.h"
#include "core/platform/Text.h"

#include <algorithm>

namespace kestrune {

struct StorageTraversal::Directory {
    std::string path;
    std::string name;
    std::int64_t bytes = 0;
    std::int64_t allocated = 0;
    // Completed child folders' logical bytes by name, in the order they completed, except a child
    // named like directFilesKey. The names of one folder are distinct.
    std::vector<std::pair<std::string, std::int64_t>> breakdown;
    // The breakdown's directFilesKey entry, kept apart because it changes with every direct file:
    // the sum of the direct files, which a child folder of that very name replaces when it
    // completes. Absent until the first direct file or that child.
    std::optional<std::int64_t> directFiles;
};

std::unique_ptr<StorageTraversal>
StorageTraversal::make(std::string_view path, std::int64_t entryLimit, FileTreeSystem& system) {
    std::string rootPath = Paths::resolvingSymlinks(path);
    std::unique_ptr<ReadAheadFileTree> tree = ReadAheadFileTree::open(rootPath, system);
    if (!tree) {
        return nullptr;
    }
    return std::unique_ptr<StorageTraversal>(
        new StorageTraversal(std::move(tree), std::move(rootPath), entryLimit));
}

StorageTraversal::StorageTraversal(std::unique_ptr<ReadAheadFileTree> tree, std::string rootPath,
                                   std::int64_t entryLimit)
    : tree_(std::move(tree)), rootPath_(std::move(rootPath)), entryLimit_(entryLimit) {}

StorageTraversal::~StorageTraversal() = default;

std::optional<StorageMeasurementResult> StorageTraversal::step() {
    using Visit = FileTree::Visit;
    const FileTree::Entry* entry = tree_->next();
    if (entry == nullptr) {
        return StorageMeasurementFailure::unreadable;
    }
    if (entry->visit == Visit::directoryEnd) {
        return leaveDirectory();
    }
    if (entry->level > 0 && ++count_ > entryLimit_) {
        return StorageMeasurementFailure::entryLimit;
    }
    switch (entry->visit) {
    case Visit::unreadableDirectory:
    case Visit::cycle:
    case Visit::noStatus:
        readFailed_ = true;
        // A folder that cannot be listed after its own visit: its partial sums never reach its
        // parent.
        if (!stack_.empty() && entry->path == stack_.back().path &&
            Text::isValidUtf8(entry->path)) {
            stack_.pop_back();
        }
        return std::nullopt;
    case Visit::directory:
        if (entry->status == nullptr || !Text::isValidUtf8(entry->path)) {
            return StorageMeasurementFailure::unreadable;
        }
        if (entry->cloudOnly) {
            // Its contents would be downloaded to be listed.
            tree_->skip();
            return StorageMeasurementFailure::cloudBacked;
        }
        stack_.push_back(
            Directory{.path = std::string(entry->path), .name = std::string(entry->name)});
        return std::nullopt;
    case Visit::file: {
        if (entry->status == nullptr || stack_.empty()) {
            return StorageMeasurementFailure::unreadable;
        }
        const std::int64_t size = std::max<std::int64_t>(entry->status->size, 0);
        const std::int64_t blocks = std::max<std::int64_t>(entry->status->blocks, 0);
        if (stack_.size() == 1 && Text::isValidUtf8(entry->path)) {
            directFileSizes_.emplace_back(entry->name, size);
        }
        Directory& folder = stack_.back();
        folder.bytes = Checked::add(folder.bytes, size);
        folder.allocated = Checked::add(folder.allocated, Checked::mul(blocks, 512));
        folder.directFiles = Checked::add(folder.directFiles.value_or(0), size);
        return std::nullopt;
    }
    case Visit::directoryEnd:
    case Visit::symlink:
    case Visit::other:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<StorageMeasurementResult> StorageTraversal::leaveDirectory() {
    if (stack_.empty()) {
        return StorageMeasurementFailure::unreadable;
    }
    Directory folder = std::move(stack_.back());
    stack_.pop_back();
    if (folder.directFiles) {
        folder.breakdown.emplace_back(FolderSize::directFilesKey, *folder.directFiles);
    }
    const bool isRoot = folder.path == rootPath_;
    FolderSize size = FolderSize::make(
        folder.path, folder.name, folder.bytes, SizesByName(std::move(folder.breakdown)),
        std::nullopt, false, std::nullopt, folder.allocated,
        isRoot ? std::optional(Shared(FileSizes(std::move(directFileSizes_)))) : std::nullopt);
    if (isRoot) {
        if (readFailed_) {
            return StorageMeasurementFailure::unreadable;
        }
        // Moved: the root's file list can be long.
        return StorageMeasurementResult(std::move(size));
    }
    if (completedSizes_.size() < completedSizesLimit) {
        completedSizes_.insert_or_assign(folder.path, std::move(size));
    }
    if (stack_.empty()) {
        return StorageMeasurementFailure::unreadable;
    }
    Directory& parent = stack_.back();
    parent.bytes = Checked::add(parent.bytes, folder.bytes);
    parent.allocated = Checked::add(parent.allocated, folder.allocated);
    if (folder.name == FolderSize::directFilesKey) {
        parent.directFiles = folder.bytes;
    } else {
        parent.breakdown.emplace_back(std::move(folder.name), folder.bytes);
    }
    return std::nullopt;
}

} // namespace kestrune
