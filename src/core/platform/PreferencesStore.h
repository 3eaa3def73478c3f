#pragma once

#include "core/platform/Clock.h"
#include "core/platform/Error.h"
#include "core/platform/Files.h"
#include "core/platform/PreferencesFile.h"

#include <mutex>
#include <optional>
#include <string>

namespace kestrune {

// Reads and writes the preferences file. Its operations run one at a time under the store's lock,
// so saves from a background thread never interleave.
//
// A file that cannot be decoded is moved aside, never overwritten (see Files::keepUnreadable:
// "preferences.unreadable-YYYYMMDDTHHMMSSZ.json" beside it) and the application starts on
// defaults. When the file can be neither read nor moved aside, save()
// refuses until a later load() succeeds, so the stored settings survive for the next run.
class PreferencesStore {
public:
    struct Loaded {
        PreferenceValues values;
        // When the file could not be read: the text that tells the user, naming where the old file
        // was kept.
        std::optional<std::string> issue;
    };

    // save() while the last load() could neither read nor set aside the file.
    class RefusedError : public Error {
    public:
        RefusedError();
    };

    explicit PreferencesStore(std::string path, Clock& clock = systemClock(),
                              FileSystem& fs = FileSystem::real());
    PreferencesStore(const PreferencesStore&) = delete;
    PreferencesStore& operator=(const PreferencesStore&) = delete;

    const std::string& path() const { return path_; }

    // The stored values, or none when the file does not exist. First removes what an interrupted
    // save left in the folder. Never throws: every failure becomes `issue`.
    Loaded load();

    // Replaces the file atomically (mode 0600), creating its folder (0700) when missing. Throws
    // RefusedError, FileError or EncodingError; on failure the previous file is intact.
    void save(const PreferenceValues& values);

private:
    const std::string path_;
    Clock& clock_;
    FileSystem& fs_;
    std::mutex mutex_;
    bool refused_ = false;
};

} // namespace kestrune
