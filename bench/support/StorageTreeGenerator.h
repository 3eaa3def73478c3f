#pragma once

#include "support/ManualTiming.h"

#include <cstdint>
#include <string>

namespace kestrune::bench {

// The shape of a generated folder tree: `topFolders` folders below the root, each holding
// `subfoldersEach` folders of `filesEach` files, and beside them one folder of `bigFolderFiles`
// files. The defaults make 500,101 entries below the root.
struct StorageTreeShape {
    int topFolders = 100;
    int subfoldersEach = 30;
    int filesEach = 99;
    int bigFolderFiles = 200'000;
};

// A folder tree generated on disk in a TemporaryFolder, removed with everything in it when the
// object ends. Files are sparse, with sizes from 0 to 64 KiB, so that the tree takes little
// room and generating it is quick. Deterministic apart from the root's name.
class GeneratedStorageTree {
public:
    explicit GeneratedStorageTree(const StorageTreeShape& shape = {});

    const std::string& root() const { return folder_.path(); }
    // The folder of shape.bigFolderFiles files.
    std::string bigFolder() const { return root() + "/big"; }
    // Entries below the root: folders and files.
    std::int64_t entries() const { return entries_; }
    // The logical size of all files.
    std::int64_t bytes() const { return bytes_; }
    // Entries below bigFolder(): its files.
    std::int64_t bigFolderFiles() const { return bigFolderFiles_; }

private:
    TemporaryFolder folder_{"kestrune-storage-bench"};
    std::int64_t entries_ = 0;
    std::int64_t bytes_ = 0;
    std::int64_t bigFolderFiles_ = 0;
};

} // namespace kestrune::bench
