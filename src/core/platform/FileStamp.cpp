/*
 * Turns fstat's result for an open descriptor into a FileStamp, through one shared object that has
 * no fields of its own for concurrent calls to disturb.
 */
#include "core/platform/FileStamp.h"

#include <cerrno>
#include <sys/stat.h>

namespace kestrune {
namespace {

FileKind kindOf(mode_t mode) {
    if (S_ISREG(mode)) {
        return FileKind::regular;
    }
    if (S_ISDIR(mode)) {
        return FileKind::directory;
    }
    // fstat describes what the descriptor refers to, so this is reached only for a descriptor
    // opened on the link itself, as O_PATH with O_NOFOLLOW does.
    if (S_ISLNK(mode)) {
        return FileKind::symlink;
    }
    return FileKind::other;
}

class RealFileStamps final : public FileStamps {
public:
    FileStamp ofDescriptor(int fd) override {
        struct stat raw {};
        if (::fstat(fd, &raw) != 0) {
            // Only the descriptor is known here, so the error is given an empty path.
            throw FileError::fromCode(errno, "", "Couldn’t examine the file");
        }
        return FileStamp{.kind = kindOf(raw.st_mode),
                         .size = static_cast<std::int64_t>(raw.st_size),
                         .modifiedSeconds = static_cast<std::int64_t>(raw.st_mtim.tv_sec),
                         .modifiedNanoseconds = static_cast<std::int64_t>(raw.st_mtim.tv_nsec)};
    }
};

} // namespace

FileStamps& FileStamps::real() {
    // Never destroyed, like FileSystem::real(): pool threads may still use it at exit.
    static RealFileStamps* const stamps = new RealFileStamps;
    return *stamps;
}

} // namespace kestrune
