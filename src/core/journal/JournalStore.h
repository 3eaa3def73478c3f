#pragma once

#include "core/journal/Journal.h"
#include "core/platform/Error.h"
#include "core/platform/Files.h"

#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// Reads and writes "journal.json", the one file that holds the whole history, takes over a
// journal left by the system's earlier name, and, the first time it reads an existing journal,
// copies the history files into a backup folder before anything can rewrite them.
//
// Its operations run one at a time: each public operation holds the store's lock from start to
// end, so calls from several threads are served in turn and never interleave.
//
// Stored data is never overwritten after a failed read: once load() has thrown, save() refuses
// until a later load() succeeds.
class JournalStore {
public:
    static constexpr std::string_view journalFileName = "journal.json";
    // The backup folder, relative to the data folder.
    static constexpr std::string_view backupFolderPath = "Backups/pre-v2";
    // Written last into the backup folder; a backup folder without it is incomplete, and the
    // next load that reads the journal keeps it aside ("pre-v2.incomplete") and backs up again.
    static constexpr std::string_view backupCompletionFileName = "complete.json";
    // The other history files the backup copies when they are regular files beside the journal
    // (a FIFO, a device or a folder there holds nothing to keep).
    static constexpr std::string_view activityFileName = "system-activity.json";
    static constexpr std::string_view measurementsFileName = "storage-measurements.json";

    // Errors of the store itself; file and decoding errors reach the caller unchanged.
    class StoreError : public Error {
    public:
        enum class Code {
            // The file's schemaVersion is not 1.
            unsupportedVersion,
            // save() after a load() that failed and was not followed by a successful one.
            refusedAfterFailedLoad,
        };
        explicit StoreError(Code code);
        Code code;
    };

    // `url`: the journal file. `legacyURL`: read only when `url` does not exist. `backupFolder`:
    // where the one-time backup goes; none is made when absent. Touches no file.
    explicit JournalStore(std::string url, std::optional<std::string> legacyURL = std::nullopt,
                          std::optional<std::string> backupFolder = std::nullopt,
                          FileSystem& fs = FileSystem::real());
    JournalStore(const JournalStore&) = delete;
    JournalStore& operator=(const JournalStore&) = delete;

    const std::string& url() const { return url_; }

    // The journal in `url`, else the one in the legacy file, else a new empty journal (nothing is
    // written then). Before returning a journal read from a file it makes the one-time backup, and
    // a journal taken from the legacy file is then saved to `url`; the legacy file is never
    // changed. Throws FileError (a read failure, a backup failure), DecodingError, or
    // StoreError::unsupportedVersion; after any of them the files are as they were, except that a
    // legacy journal's backup stays complete when only its save failed. A load that succeeds
    // removes what killed saves and backups left.
    Journal load();

    // Replaces `url` atomically with the journal, creating its folder (0700) when missing; the
    // file has mode 0600 from its creation. Throws StoreError::refusedAfterFailedLoad while the
    // last load failed, FileError or EncodingError otherwise; on failure the previous file is
    // intact. A save that succeeds removes the temporary files of killed saves.
    void save(const Journal& journal);

private:
    Journal loadLocked();
    void saveLocked(const Journal& journal);
    // The one-time backup: begun before the journal is read, so that the journal's copy is
    // written from the very bytes the load decodes; finished once they decoded.
    struct PendingBackup;
    std::unique_ptr<PendingBackup> beginBackup(const std::string& source);
    void finishBackup(PendingBackup* backup, const std::string& source);

    const std::string url_;
    const std::optional<std::string> legacyURL_;
    const std::optional<std::string> backupFolder_;
    FileSystem& fs_;

    std::mutex mutex_;
    bool lastLoadFailed_ = false;
};

} // namespace kestrune
