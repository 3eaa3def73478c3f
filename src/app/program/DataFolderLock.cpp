/*
 * Turns one attempt to lock the data folder into fields the caller tells apart, with a file error
 * kept as text instead of thrown.
 */
#include "app/program/DataFolderLock.h"

#include "core/platform/Error.h"
#include "core/platform/Paths.h"
#include "core/platform/Translate.h"

namespace kestrune {

DataFolderLock DataFolderLock::take(const std::string& folder, FileSystem& fs) {
    DataFolderLock lock;
    try {
        Files::createDirectories(folder, fs);
        lock.held = ProcessLock::tryAcquire(Paths::appending(folder, fileName), fs);
        // Skipped when either call above throws, so an error is not taken for another copy's lock.
        lock.heldElsewhere = !lock.held;
    } catch (const FileError& error) {
        lock.failure = error.what();
    }
    return lock;
}

std::optional<std::string> DataFolderLock::notice() const {
    // A take that failed or found the lock elsewhere leaves `held` empty and gives no notice here;
    // `failure` and `heldElsewhere` tell of those.
    if (!held || !held->readOnly()) {
        return std::nullopt;
    }
    // TRANSLATORS: {folder} is the path of the data folder.
    return fillIn(translate("Kestrune can’t write to its data folder “{folder}”. The history is "
                            "shown, but nothing new can be saved."),
                  {{"folder", Paths::parent(held->path())}});
}

} // namespace kestrune
