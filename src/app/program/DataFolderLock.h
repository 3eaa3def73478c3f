#pragma once

#include "core/platform/Files.h"
#include "core/platform/ProcessLock.h"

#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// The data folder's lock as a start finds it: held by this process, held by another copy, or not
// to be had (the folder or the lock file cannot be made or opened). A copy that cannot take the
// lock never runs unguarded, as a second copy would then save over the first one's history.
struct DataFolderLock {
    static constexpr std::string_view fileName = "kestrune.lock";

    std::optional<ProcessLock> held;
    bool heldElsewhere = false;
    // Why the lock could not be taken.
    std::optional<std::string> failure;

    // What the window says of a lock taken on a folder that cannot be written: the history is
    // shown, and every save is refused with its own alert.
    std::optional<std::string> notice() const;

    // Makes the folder when missing and takes the lock in it without waiting.
    static DataFolderLock take(const std::string& folder, FileSystem& fs = FileSystem::real());
};

} // namespace kestrune
