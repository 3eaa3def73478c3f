#include "app/program/DataFolderLock.h"

#include "core/platform/Error.h"
#include "core/platform/Paths.h"

namespace kestrune {

DataFolderLock DataFolderLock::take(const std::string& folder, FileSystem& fs) {
    DataFolderLock lock;
    try {
        Files::createDirectories(folder, fs);
        lock.held = ProcessLock::tryAcquire(Paths::appending(folder, fileName), fs);
        lock.heldElsewhere = !lock.held;
    } catch (const FileError& error) {
        lock.failure = error.what();
    }
    return lock;
}

} // namespace kestrune
