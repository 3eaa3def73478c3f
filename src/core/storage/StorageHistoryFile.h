#pragma once

#include "core/platform/Error.h"
#include "core/platform/Files.h"
#include "core/storage/StorageHistory.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// The file "storage-history.json" in the data folder. Not safe for concurrent use; its owner
// serialises the calls.
class StorageHistoryFile {
public:
    static constexpr std::string_view fileName = "storage-history.json";
    // The largest file a load reads, far above two years of hundreds of folders.
    static constexpr std::size_t maxFileBytes = 256 * 1024 * 1024;

    struct Loaded {
        StorageHistory history;
        // Whether there was a file: without one, the history is still to be filled.
        bool existed = false;
        // The name a file that read but did not decode was kept under beside it
        // (Files::keepUnreadable); the history then starts empty.
        std::optional<std::string> setAsideName;
    };

    // A file a later version of Kestrune wrote: left as it is, for that version to read.
    class LaterVersionError : public Error {
    public:
        LaterVersionError();
    };

    explicit StorageHistoryFile(std::string path, FileSystem& fs = FileSystem::real());

    const std::string& path() const { return path_; }

    // The history in the file; an empty one when there is no file. A file that cannot be read (a
    // FIFO or a device in its place included) throws FileError and is left alone. A file that
    // reads but does not decode, or holds more than maxFileBytes, is kept under a new name beside
    // it ("storage-history.unreadable-<now in UTC>.json") and the history starts empty; a failure
    // to move it throws FileError and leaves it in place; one of a later version throws
    // LaterVersionError and is left in place too. After a load, temporary files that interrupted
    // saves left behind are removed.
    Loaded load(Date now);

    // Replaces the file atomically with `history` (mode 0600), creating its folder with mode 0700
    // when missing. Throws FileError or EncodingError; the old file stays intact then.
    void save(const StorageHistory& history);

private:
    std::string path_;
    FileSystem& fs_;
};

} // namespace kestrune
