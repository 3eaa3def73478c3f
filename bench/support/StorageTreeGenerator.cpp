/*
 * Builds the folder tree on disk while the constructor runs, and totals its entries and logical
 * bytes on the way. Each folder is created and opened relative to its parent's descriptor, filled,
 * then closed before its next sibling, so few descriptors are open at once. A failed create, open
 * or resize prints the system error and aborts.
 */
#include "support/StorageTreeGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune::bench {

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::perror(what.c_str());
    std::abort();
}

// The caller owns the returned descriptor and must close it.
int makeFolder(int at, const std::string& name) {
    if (::mkdirat(at, name.c_str(), 0700) != 0) {
        fail("mkdirat " + name);
    }
    const int fd = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        fail("openat " + name);
    }
    return fd;
}

// n files in the folder; returns their logical size.
std::int64_t makeFiles(int folder, int count, int seed) {
    std::int64_t bytes = 0;
    for (int i = 0; i < count; ++i) {
        const std::string name = "file-" + std::to_string(i) + ".dat";
        const int fd =
            ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            fail("openat " + name);
        }
        // The unsigned product wraps, and its low 16 bits are the size: seed + i = 0 gives 0, 1
        // gives 31153. Sizes repeat after 65536 files.
        const off_t size =
            static_cast<off_t>((static_cast<unsigned>(seed + i) * 2654435761u) % 65536u);
        if (::ftruncate(fd, size) != 0) {
            fail("ftruncate " + name);
        }
        ::close(fd);
        bytes += size;
    }
    return bytes;
}

} // namespace

GeneratedStorageTree::GeneratedStorageTree(const StorageTreeShape& shape) {
    const int root = ::open(folder_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        fail("open " + folder_.path());
    }
    for (int top = 0; top < shape.topFolders; ++top) {
        const int topFolder = makeFolder(root, "folder-" + std::to_string(top));
        ++entries_;
        for (int sub = 0; sub < shape.subfoldersEach; ++sub) {
            const int subFolder = makeFolder(topFolder, "sub-" + std::to_string(sub));
            bytes_ += makeFiles(subFolder, shape.filesEach, top * 1000 + sub);
            // The 1 is the subfolder itself. With the defaults: 100 + 3000 * 100 + 200,001 =
            // 500,101.
            entries_ += 1 + shape.filesEach;
            ::close(subFolder);
        }
        ::close(topFolder);
    }
    const int big = makeFolder(root, "big");
    bytes_ += makeFiles(big, shape.bigFolderFiles, 7);
    entries_ += 1 + shape.bigFolderFiles;
    bigFolderFiles_ = shape.bigFolderFiles;
    ::close(big);
    ::close(root);
}

} // namespace kestrune::bench
