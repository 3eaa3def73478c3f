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

std::optional<std::string> DataFolderLock::notice() const {
    if (!held || !held->readOnly()) {
        return std::nullopt;
    }
    return "Kestrune can’t write to its data folder “" + Paths::parent(held->path()) +
           "”. The history is shown, but nothing new can be saved.";
}

} // namespace kestrune
